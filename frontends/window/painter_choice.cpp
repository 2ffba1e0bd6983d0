// Probes the host's display for hardware rendering before any OpenGL library is loaded, and the
// OpenGL renderer's name after.
#include "frontends/window/painter_choice.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string_view>

#include "frontends/window/gl_context.h"
#include "frontends/window/x_display_name.h"

namespace outro {

namespace {

// An X display that the program reaches through a socket of this host and that offers direct
// rendering; a remote display or Xvfb offers only indirect or software OpenGL.
bool x11_renders_directly(Display* display) {
  if (x_display_is_remote(DisplayString(display))) return false;
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
         XQueryExtension(display, "DRI2", &opcode, &event, &error);
}

// A GPU's render node the program may open.
bool has_render_node() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") && access(entry.path().c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

bool host_may_accelerate(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return false;
  switch (info.subsystem) {
    case SDL_SYSWM_X11: return x11_renders_directly(info.info.x11.display);
    case SDL_SYSWM_WAYLAND: return has_render_node();
    default: return true;
  }
}

// Whether SDL's renderer draws on the CPU after all (its own software renderer, llvmpipe and its kin).
bool rasterises_in_software(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  if (!std::string_view(info.name).starts_with("opengl")) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
  if (!name) return false;
  return names_software_rasteriser(reinterpret_cast<const char*>(name));
}

// The user named one of SDL's render drivers other than its OpenGL one (SDL_RENDER_DRIVER): the GPU
// way goes through SDL's renderer.
bool sdl_renderer_named() {
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return driver && *driver && std::strcmp(driver, "opengl") != 0;
}

SDL_Renderer* create_renderer(SDL_Window* window) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  return renderer;
}

}  // namespace

HostResult<std::unique_ptr<WindowPainter>> open_window_painter(SDL_Window* window, WindowRenderer renderer) {
  if (renderer == WindowRenderer::software) return make_surface_painter(window);
  if (renderer == WindowRenderer::gpu) {
    if (sdl_renderer_named()) {
      SDL_Renderer* gpu = create_renderer(window);
      if (!gpu) return HostError{std::string("cannot render through the GPU (") + SDL_GetError() + ")"};
      return make_renderer_painter(gpu);
    }
    HostResult<std::unique_ptr<GlContext>> gl = GlContext::open(window);
    if (!gl) return gl.error();
    return make_gpu_painter(window, std::move(*gl));
  }
  if (!host_may_accelerate(window)) return make_surface_painter(window);
  if (sdl_renderer_named()) {
    if (SDL_Renderer* gpu = create_renderer(window)) {
      if (!rasterises_in_software(gpu)) return make_renderer_painter(gpu);
      SDL_DestroyRenderer(gpu);
    }
    return make_surface_painter(window);
  }
  if (HostResult<std::unique_ptr<GlContext>> gl = GlContext::open(window); gl && !(*gl)->in_software())
    return make_gpu_painter(window, std::move(*gl));
  return make_surface_painter(window);
}

}  // namespace outro
