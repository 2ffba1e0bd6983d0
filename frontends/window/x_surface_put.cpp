// The window's pictures on an XCB connection of their own: PutImage requests of packed rows, a
// flush, and a round trip only when the window is to be drawn through SDL.
#include "frontends/window/x_surface_put.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace outro {

namespace {

// Up to this many pixels an update is sent in the request: a blink's cell at any window size, and
// a few lines of text; a whole picture goes through shared memory.
constexpr long long kLargestSentPixels = 16 * 1024;

// The pixel masks of the window's visual, which the surface's must equal.
struct Masks {
  std::uint32_t red = 0, green = 0, blue = 0;
};

// Whether the server stores pixels of `depth` in 32 bits, lines padded to 32, in this machine's
// byte order: the surface's rows are then the request's data as they are.
bool takes_surface_rows(xcb_connection_t* connection, int depth) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const auto native_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? XCB_IMAGE_ORDER_MSB_FIRST : XCB_IMAGE_ORDER_LSB_FIRST;
  if (setup->image_byte_order != native_order) return false;
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
    if (f.data->depth == depth) return f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
  return false;
}

class XSurfacePutImpl final : public XSurfacePut {
 public:
  XSurfacePutImpl(xcb_connection_t* connection, xcb_window_t window, int depth, Masks masks)
      : connection_(connection), window_(window), depth_(static_cast<std::uint8_t>(depth)), masks_(masks) {
    gc_ = xcb_generate_id(connection_);
    const std::uint32_t no_exposures = 0;
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
    // In 4-byte units; the request's header takes 24 bytes.
    const std::uint32_t longest = xcb_get_maximum_request_length(connection_);
    longest_data_bytes_ = static_cast<std::size_t>(std::min<std::uint32_t>(longest, 1u << 20)) * 4 - 24;
  }
  ~XSurfacePutImpl() override { xcb_disconnect(connection_); }

  bool send(const SDL_Surface& surface, std::span<const SDL_Rect> rects) override {
    const SDL_PixelFormat& format = *surface.format;
    if (format.BytesPerPixel != 4 || format.Rmask != masks_.red || format.Gmask != masks_.green ||
        format.Bmask != masks_.blue)
      return false;
    for (const SDL_Rect& r : rects) send_rect(surface, r);
    xcb_flush(connection_);
    unsettled_ = true;
    return true;
  }

  void settle() override {
    if (!unsettled_) return;
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    unsettled_ = false;
    // Errors of the pictures (a window destroyed meanwhile) are read with the reply; the window's
    // own connection reports what matters, so they are let go.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) std::free(event);
  }

 private:
  // The rectangle's rows packed one after the other, in as few requests as the server allows.
  void send_rect(const SDL_Surface& surface, const SDL_Rect& r) {
    if (r.w <= 0 || r.h <= 0) return;
    const std::size_t row_bytes = static_cast<std::size_t>(r.w) * 4;
    const int rows_per_request = static_cast<int>(std::max<std::size_t>(1, longest_data_bytes_ / row_bytes));
    for (int y = r.y; y < r.y + r.h; y += rows_per_request) {
      const int rows = std::min(rows_per_request, r.y + r.h - y);
      rows_.resize(row_bytes * static_cast<std::size_t>(rows));
      for (int row = 0; row < rows; ++row)
        std::memcpy(rows_.data() + row_bytes * static_cast<std::size_t>(row),
                    static_cast<const std::uint8_t*>(surface.pixels) +
                        static_cast<std::ptrdiff_t>(y + row) * surface.pitch + static_cast<std::ptrdiff_t>(r.x) * 4,
                    row_bytes);
      xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(r.w),
                    static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(y), 0,
                    depth_, static_cast<std::uint32_t>(rows_.size()), rows_.data());
    }
  }

  xcb_connection_t* connection_;
  xcb_window_t window_;
  std::uint8_t depth_;
  Masks masks_;
  xcb_gcontext_t gc_ = 0;
  std::size_t longest_data_bytes_ = 0;
  std::vector<std::uint8_t> rows_;
  bool unsettled_ = false;  // pictures sent since the last round trip
};

}  // namespace

std::unique_ptr<XSurfacePut> XSurfacePut::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes) || !attributes.visual) return nullptr;
  const Masks masks{static_cast<std::uint32_t>(attributes.visual->red_mask),
                    static_cast<std::uint32_t>(attributes.visual->green_mask),
                    static_cast<std::uint32_t>(attributes.visual->blue_mask)};
  xcb_connection_t* connection = xcb_connect(DisplayString(display), nullptr);
  if (xcb_connection_has_error(connection) || !takes_surface_rows(connection, attributes.depth)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::make_unique<XSurfacePutImpl>(connection, static_cast<xcb_window_t>(info.info.x11.window),
                                           attributes.depth, masks);
}

bool sent_without_waiting(std::span<const SDL_Rect> rects) {
  long long pixels = 0;
  for (const SDL_Rect& r : rects) pixels += static_cast<long long>(r.w) * r.h;
  return pixels <= kLargestSentPixels;
}

}  // namespace outro
