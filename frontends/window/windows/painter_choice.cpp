// The window's way to the screen on Windows: the surface (GDI), or SDL's renderer when the GPU is
// asked for.
#include "frontends/window/painter_choice.h"

#include <string>

namespace outro {

HostResult<std::unique_ptr<WindowPainter>> open_window_painter(SDL_Window* window, WindowRenderer renderer) {
  if (renderer == WindowRenderer::gpu) {
    SDL_Renderer* gpu = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!gpu) return HostError{std::string("no GPU renderer (") + SDL_GetError() + ")"};
    return make_renderer_painter(gpu);
  }
  return make_surface_painter(window);
}

}  // namespace outro
