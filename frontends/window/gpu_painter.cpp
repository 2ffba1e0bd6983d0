// The GPU way to the screen: a streaming texture at the mode's native size, scaled by SDL's renderer.
#include <vector>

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

  void paint(const IndexedFrame& picture, bool) override {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (picture.width > 0) {
      upload(picture);
      int width = 0, height = 0;
      SDL_GetRendererOutputSize(renderer_, &width, &height);
      const PixelRect place = picture_rect(width, height);
      const SDL_Rect target{place.x, place.y, place.width, place.height};
      SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);  // waits for the host's refresh when vsync is available
  }

 private:
  void upload(const IndexedFrame& picture) {
    if (texture_width_ != picture.width || texture_height_ != picture.height) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, picture.width,
                                   picture.height);
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      texture_width_ = picture.width;
      texture_height_ = picture.height;
    }
    rgba_.resize(picture.pixels.size() * 4);
    expand_to_rgba(picture, rgba_);
    SDL_UpdateTexture(texture_, nullptr, rgba_.data(), picture.width * 4);
  }

  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace

std::unique_ptr<WindowPainter> make_gpu_painter(SDL_Renderer* renderer) {
  return std::make_unique<GpuPainter>(renderer);
}

}  // namespace outro
