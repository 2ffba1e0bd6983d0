// Windows has no X server: the surface painter sends every change through SDL's update, which GDI
// draws at once, and a window's pixels are colours, never an X colormap's values.
#include "frontends/window/x_surface_put.h"
#include "frontends/window/x_window_palette.h"

namespace outro {

std::unique_ptr<XSurfacePut> XSurfacePut::open(SDL_Window*) { return nullptr; }

bool sent_without_waiting(std::span<const SDL_Rect>) { return false; }

std::vector<SDL_Color> x_window_palette(SDL_Window*) { return {}; }

}  // namespace outro
