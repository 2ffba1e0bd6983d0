// The OpenGL context of the GPU painter, made through SDL, and how it shows the back buffer.
#include "frontends/window/gl_context.h"

#include <SDL_syswm.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace outro {

namespace {

constexpr unsigned int kGlRenderer = 0x1F01, kGlVersion = 0x1F02, kGlExtensions = 0x1F03;

// SDL makes a window an OpenGL window only when one of its OpenGL renderers is made on it: one is
// made and destroyed again, which leaves the window as it is.
bool make_opengl_window(SDL_Window* window) {
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0) return true;
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info{};
    if (SDL_GetRenderDriverInfo(i, &info) != 0 || std::strcmp(info.name, "opengl") != 0) continue;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, i, 0);
    if (!renderer) return false;
    SDL_DestroyRenderer(renderer);
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0;
  }
  SDL_SetError("SDL has no OpenGL renderer");
  return false;
}

template <typename Function>
bool load(Function& function, const char* name) {
  function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
  return function != nullptr;
}

bool load_calls(GlCalls& gl) {
  return load(gl.GetString, "glGetString") && load(gl.Viewport, "glViewport") && load(gl.Scissor, "glScissor") &&
         load(gl.Enable, "glEnable") && load(gl.Disable, "glDisable") && load(gl.ClearColor, "glClearColor") &&
         load(gl.Clear, "glClear") && load(gl.GenTextures, "glGenTextures") &&
         load(gl.DeleteTextures, "glDeleteTextures") && load(gl.BindTexture, "glBindTexture") &&
         load(gl.TexParameteri, "glTexParameteri") && load(gl.TexEnvi, "glTexEnvi") &&
         load(gl.PixelStorei, "glPixelStorei") && load(gl.TexImage2D, "glTexImage2D") &&
         load(gl.TexSubImage2D, "glTexSubImage2D") && load(gl.MatrixMode, "glMatrixMode") &&
         load(gl.LoadIdentity, "glLoadIdentity") && load(gl.Ortho, "glOrtho") && load(gl.Begin, "glBegin") &&
         load(gl.End, "glEnd") && load(gl.TexCoord2f, "glTexCoord2f") && load(gl.Vertex2i, "glVertex2i");
}

// Whether a space-separated extension list names `extension`.
bool lists(const char* extensions, std::string_view extension) {
  std::string_view rest = extensions ? extensions : "";
  while (!rest.empty()) {
    const std::size_t end = rest.find(' ');
    if (rest.substr(0, end) == extension) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

bool names_software_rasteriser(std::string_view renderer) {
  constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"};
  for (const std::string_view software : kSoftware)
    if (renderer.find(software) != std::string_view::npos) return true;
  return false;
}

HostResult<std::unique_ptr<GlContext>> GlContext::open(SDL_Window* window) {
  const auto failed = [] { return HostError{std::string("cannot render through the GPU (") + SDL_GetError() + ")"}; };
  if (!make_opengl_window(window)) return failed();
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return failed();
  std::unique_ptr<GlContext> made(new GlContext(window, context));
  if (SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
  GlCalls& gl = made->gl_;
  if (!load_calls(gl)) {
    SDL_SetError("its OpenGL lacks functions of version 1.1");
    return failed();
  }
  const char* renderer = reinterpret_cast<const char*>(gl.GetString(kGlRenderer));
  const char* version = reinterpret_cast<const char*>(gl.GetString(kGlVersion));
  made->in_software_ = renderer && names_software_rasteriser(renderer);
  int major = 0;
  made->any_texture_size_ =
      (version && std::sscanf(version, "%d", &major) == 1 && major >= 2) ||
      lists(reinterpret_cast<const char*>(gl.GetString(kGlExtensions)), "GL_ARB_texture_non_power_of_two");

  // SDL renders through GLX on X11 unless it is told to use EGL. A software rasteriser's copy is a
  // shared-memory image of the back buffer, which the X server refuses when the window's size has
  // changed before the back buffer's: it shows the back buffer whole only.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!made->in_software_ && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
      !SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE)) {
    using QueryExtensions = const char* (*)(Display*, int);
    QueryExtensions query = nullptr;
    Display* display = info.info.x11.display;
    if (load(query, "glXQueryExtensionsString") &&
        lists(query(display, DefaultScreen(display)), "GLX_MESA_copy_sub_buffer")) {
      load(made->copy_sub_buffer_, "glXCopySubBufferMESA");
      made->x_display_ = display;
      made->x_window_ = info.info.x11.window;
    }
  }
  return made;
}

GlContext::~GlContext() { SDL_GL_DeleteContext(context_); }

void GlContext::show_whole() { SDL_GL_SwapWindow(window_); }

void GlContext::show_part(PixelRect part, int drawable_height) {
  // GLX counts rows from the bottom; the copy flushes the drawing before it.
  copy_sub_buffer_(x_display_, x_window_, part.x, drawable_height - part.y - part.height, part.width, part.height);
}

}  // namespace outro
