// The way to the screen without OpenGL: the picture scaled here into the window's surface, and only
// the rectangles that changed sent to the display.
#include <string_view>
#include <vector>

#include "frontends/window/picture_scaler.h"
#include "frontends/window/window_painter.h"

namespace outro {

namespace {

class SurfacePainter final : public WindowPainter {
 public:
  explicit SurfacePainter(SDL_Window* window) : window_(window) {}
  ~SurfacePainter() override {
    if (shadow_) SDL_FreeSurface(shadow_);
  }

  void paint(const IndexedFrame& picture, bool window_lost) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after every resize
    if (!surface) return;
    SDL_Surface* canvas = canvas_for(surface);
    if (!canvas) return;
    const IndexedFrame& content = shown(picture);
    const PixelRect place = picture_rect(canvas->w, canvas->h);
    const SurfaceColours colours = colours_of(content, canvas->format);
    if (SDL_MUSTLOCK(canvas) && SDL_LockSurface(canvas) != 0) return;
    const PixelBuffer target{static_cast<std::uint32_t*>(canvas->pixels), canvas->w, canvas->h, canvas->pitch / 4};
    const std::vector<PixelRect>& drawn = scaler_.draw(content, colours, target, place, window_lost);
    if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
    rects_.clear();
    for (const PixelRect& r : drawn) rects_.push_back({r.x, r.y, r.width, r.height});
    if (rects_.empty()) return;
    if (canvas != surface) {
      for (SDL_Rect& r : rects_) {
        SDL_Rect to = r;  // SDL_BlitSurface clips and rewrites its target rectangle
        SDL_BlitSurface(canvas, &r, surface, &to);
      }
    }
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }

 private:
  // The surface itself when it has 32-bit pixels, else a 32-bit copy of its size to convert from.
  SDL_Surface* canvas_for(SDL_Surface* surface) {
    if (surface->format->BytesPerPixel == 4) return surface;
    if (!shadow_ || shadow_->w != surface->w || shadow_->h != surface->h) {
      if (shadow_) SDL_FreeSurface(shadow_);
      shadow_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
    }
    return shadow_;
  }

  static SurfaceColours colours_of(const IndexedFrame& picture, const SDL_PixelFormat* format) {
    SurfaceColours colours;
    for (std::size_t i = 0; i < picture.palette.size() && i < colours.entries.size(); ++i) {
      const Rgb8 c = picture.palette[i];
      colours.entries[i] = SDL_MapRGB(format, c.r, c.g, c.b);
    }
    colours.black = SDL_MapRGB(format, 0, 0, 0);
    return colours;
  }

  // Before the first picture the window shows black: a picture of one black pixel.
  const IndexedFrame& shown(const IndexedFrame& picture) {
    if (picture.width > 0) return picture;
    if (blank_.width == 0) blank_ = IndexedFrame{1, 1, {0}, {Rgb8{}}};
    return blank_;
  }

  SDL_Window* window_;
  SDL_Surface* shadow_ = nullptr;
  PictureScaler scaler_;
  IndexedFrame blank_;
  std::vector<SDL_Rect> rects_;
};

}  // namespace

std::unique_ptr<WindowPainter> make_surface_painter(SDL_Window* window) {
  // On X11 the surface is shared memory sent with MIT-SHM; without this hint SDL may back it with an
  // OpenGL texture. Other drivers keep SDL's choice: some have no surface of their own.
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return std::make_unique<SurfacePainter>(window);
}

}  // namespace outro
