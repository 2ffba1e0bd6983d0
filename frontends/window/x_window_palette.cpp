// Colour cells allocated with XAllocColor on SDL's connection and read back with XQueryColors.
#include "frontends/window/x_window_palette.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cstdint>

#include "platform/palettes.h"

namespace outro {

namespace {

// 8-bit channel levels as X's 16-bit ones.
unsigned short x_level(int level) { return static_cast<unsigned short>(level * 257); }

void allocate(Display* display, Colormap colormap, int red, int green, int blue) {
  XColor colour{};
  colour.red = x_level(red);
  colour.green = x_level(green);
  colour.blue = x_level(blue);
  XAllocColor(display, colormap, &colour);  // a full colormap leaves the colour to its nearest
}

}  // namespace

std::vector<SDL_Color> x_window_palette(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  Display* display = info.info.x11.display;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes) || !attributes.visual) return {};
  const int visual_class = attributes.visual->c_class;
  if (visual_class == TrueColor || visual_class == DirectColor) return {};
  const int cells = std::min(attributes.visual->map_entries, 256);
  // The 16 colours of the text screens (the default DAC's first entries) exactly, then an even
  // spread for the rest.
  for (std::size_t i = 0; i < 16; ++i) {
    const Rgb8 colour = to_rgb8(kDefaultDacPalette[i]);
    allocate(display, attributes.colormap, colour.r, colour.g, colour.b);
  }
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) allocate(display, attributes.colormap, r * 51, g * 51, b * 51);
  std::vector<XColor> shown(static_cast<std::size_t>(cells));
  for (int i = 0; i < cells; ++i) shown[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
  XQueryColors(display, attributes.colormap, shown.data(), cells);
  std::vector<SDL_Color> palette;
  for (const XColor& c : shown) {
    palette.push_back({static_cast<Uint8>(c.red >> 8), static_cast<Uint8>(c.green >> 8),
                       static_cast<Uint8>(c.blue >> 8), SDL_ALPHA_OPAQUE});
  }
  return palette;
}

}  // namespace outro
