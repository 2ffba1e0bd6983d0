// The GPU way to the screen: a streaming texture at the mode's native size, drawn by the pipeline
// (only the changed parts uploaded) and scaled by SDL's renderer.
#include "frontends/window/window_layout.h"
#include "frontends/window/window_painter.h"

namespace outro {

namespace {

class GpuPainter final : public WindowPainter {
 public:
  explicit GpuPainter(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~GpuPainter() override {
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  void paint(const PictureFrame& frame, bool) override {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (frame.picture.width > 0) {
      upload(frame);
      int width = 0, height = 0;
      SDL_GetRendererOutputSize(renderer_, &width, &height);
      const PixelRect place = picture_rect(width, height);
      const SDL_Rect target{place.x, place.y, place.width, place.height};
      SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);  // waits for the host's refresh when vsync is available
  }

 private:
  void upload(const PictureFrame& frame) {
    if (texture_width_ != frame.picture.width || texture_height_ != frame.picture.height) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frame.picture.width,
                                   frame.picture.height);
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      texture_width_ = frame.picture.width;
      texture_height_ = frame.picture.height;
    }
    // A new size draws the image whole, so a new texture is filled whole.
    const int pitch = frame.picture.width * 4;
    for (const PixelRect& r : rgba_.update(frame)) {
      const SDL_Rect rect{r.x, r.y, r.width, r.height};
      SDL_UpdateTexture(texture_, &rect, rgba_.pixels().data() + static_cast<std::ptrdiff_t>(r.y) * pitch + r.x * 4,
                        pitch);
    }
  }

  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  PictureImage rgba_{kRgba32};
};

}  // namespace

std::unique_ptr<WindowPainter> make_gpu_painter(SDL_Renderer* renderer) {
  return std::make_unique<GpuPainter>(renderer);
}

}  // namespace outro
