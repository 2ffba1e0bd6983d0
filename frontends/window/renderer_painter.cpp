// The GPU way through SDL's renderer, where SDL_RENDER_DRIVER names one of its drivers: a streaming
// texture at the mode's native size, drawn by the pipeline (only the changed parts uploaded) and
// scaled by the renderer where the sharp picture is the native one by nearest neighbour; else (the
// monitor look, a fitted picture at no whole multiple) the look's picture at the place's size,
// shown pixel for pixel.
#include "frontends/window/window_painter.h"

namespace outro {

namespace {

class RendererPainter final : public WindowPainter {
 public:
  explicit RendererPainter(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~RendererPainter() override {
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  void paint(const PictureFrame& frame, bool) override {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (frame.picture.width > 0) {
      int width = 0, height = 0;
      SDL_GetRendererOutputSize(renderer_, &width, &height);
      const PixelRect place = picture_place(width, height, look_.scale);
      if (!native_picture_scales(look_, frame.picture.width, frame.picture.height, place)) {
        upload(frame, place.width, place.height);
      } else {
        upload(frame, 0, 0);
      }
      const SDL_Rect target{place.x, place.y, place.width, place.height};
      SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);  // waits for the host's refresh when vsync is available
  }

  void use_look(const LookChoice& choice) override {
    look_ = choice;
    rgba_ = PictureImage(kRgba32, make_look(choice));
  }
  bool settling() const override { return rgba_.settling(); }

 private:
  // Brings the texture to the frame's picture at width x height (0: the picture's own size).
  void upload(const PictureFrame& frame, int width, int height) {
    const int texture_width = width > 0 ? width : frame.picture.width;
    const int texture_height = height > 0 ? height : frame.picture.height;
    const bool new_texture = texture_width_ != texture_width || texture_height_ != texture_height;
    if (new_texture) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, texture_width,
                                   texture_height);
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      texture_width_ = texture_width;
      texture_height_ = texture_height;
    }
    // A new size draws the image whole, so a new texture is filled whole.
    const int pitch = texture_width * 4;
    for (const PixelRect& r : rgba_.update(frame, width, height)) {
      const SDL_Rect rect{r.x, r.y, r.width, r.height};
      SDL_UpdateTexture(texture_, &rect, rgba_.pixels().data() + static_cast<std::ptrdiff_t>(r.y) * pitch + r.x * 4,
                        pitch);
    }
  }

  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  LookChoice look_;
  PictureImage rgba_{kRgba32};
};

}  // namespace

std::unique_ptr<WindowPainter> make_renderer_painter(SDL_Renderer* renderer) {
  return std::make_unique<RendererPainter>(renderer);
}

}  // namespace outro
