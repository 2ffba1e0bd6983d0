// The way to the screen without OpenGL: the picture drawn by the pipeline into the window's
// surface, and only the rectangles that changed sent to the display.
#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "frontends/window/window_painter.h"
#include "frontends/window/x_surface_put.h"
#include "frontends/window/x_window_palette.h"
#include "pipeline/picture_pipeline.h"

namespace outro {

namespace {

// The pixels of a 32-bit surface with 8-bit channels as the pipeline writes them.
PixelFormat pixel_format_of(const SDL_PixelFormat* format) {
  return {PixelLayout::packed32, format->Rshift, format->Gshift, format->Bshift, format->Amask};
}

bool takes_packed_pixels(const SDL_PixelFormat* format) {
  return format->BytesPerPixel == 4 && format->Rloss == 0 && format->Gloss == 0 && format->Bloss == 0;
}

class SurfacePainter final : public WindowPainter {
 public:
  explicit SurfacePainter(SDL_Window* window) : window_(window), x_put_(XSurfacePut::open(window)) {}
  ~SurfacePainter() override {
    if (shadow_) SDL_FreeSurface(shadow_);
  }

  void paint(const PictureFrame& frame, bool window_lost) override {
    // A picture that could not be drawn leaves changes the next one does not carry: all is drawn then.
    const bool whole = window_lost || draw_whole_;
    draw_whole_ = true;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after every resize
    if (!surface) return;
    if (surface->format->palette) show_window_colours(*surface->format->palette);
    SDL_Surface* canvas = canvas_for(surface);
    if (!canvas) return;
    const PictureFrame shown = frame.picture.width > 0 ? frame : PictureFrame{blank()};
    const PixelRect place = picture_place(canvas->w, canvas->h, scale_);
    if (SDL_MUSTLOCK(canvas) && SDL_LockSurface(canvas) != 0) return;
    const OutputImage target{static_cast<std::uint8_t*>(canvas->pixels), canvas->w, canvas->h, canvas->pitch,
                             pixel_format_of(canvas->format)};
    const std::vector<PixelRect>& drawn = pipeline_.draw(shown, target, place, whole);
    draw_whole_ = false;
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
    used_event_connection_ = true;
    if (x_put_) {
      if (sent_without_waiting(rects_) && x_put_->send(*surface, rects_)) {
        used_event_connection_ = false;
        return;
      }
      x_put_->settle();  // what it sent comes first
    }
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }

  void use_look(const LookChoice& choice) override {
    scale_ = choice.scale;
    pipeline_ = PicturePipeline(make_look(choice));
    draw_whole_ = true;
  }
  bool settling() const override { return pipeline_.settling(); }
  bool used_event_connection() const override { return used_event_connection_; }

 private:
  // The surface itself when it has 32-bit pixels of 8-bit channels, else a 32-bit copy of its size
  // to convert from.
  SDL_Surface* canvas_for(SDL_Surface* surface) {
    if (takes_packed_pixels(surface->format)) return surface;
    if (!shadow_ || shadow_->w != surface->w || shadow_->h != surface->h) {
      if (shadow_) SDL_FreeSurface(shadow_);
      shadow_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
    }
    return shadow_;
  }

  // An 8-bit surface (a screensaver's window on a PseudoColor screen) holds the window's pixel
  // values: its palette must be the colours they show, so that SDL's blit picks the nearest.
  void show_window_colours(SDL_Palette& palette) {
    if (!window_colours_) window_colours_ = x_window_palette(window_);
    const int count = std::min(palette.ncolors, static_cast<int>(window_colours_->size()));
    if (count == 0 || std::equal(window_colours_->begin(), window_colours_->begin() + count, palette.colors,
                                 [](const SDL_Color& a, const SDL_Color& b) {
                                   return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
                                 })) {
      return;
    }
    SDL_SetPaletteColors(&palette, window_colours_->data(), 0, count);
  }

  // Before the first picture the window shows black: a picture of one black pixel.
  const IndexedFrame& blank() {
    if (blank_.width == 0) blank_ = IndexedFrame{1, 1, {0}, {Rgb8{}}};
    return blank_;
  }

  SDL_Window* window_;
  std::unique_ptr<XSurfacePut> x_put_;  // small changes on X11
  SDL_Surface* shadow_ = nullptr;
  ScaleRule scale_ = ScaleRule::fit;
  PicturePipeline pipeline_;
  bool draw_whole_ = false;  // the look changed, or the last picture was not drawn
  bool used_event_connection_ = true;
  IndexedFrame blank_;
  std::optional<std::vector<SDL_Color>> window_colours_;  // read from the X server once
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
