// An OpenGL context on an SDL window: the few entry points the GPU painter calls, loaded through
// SDL, what the context renders with, and the ways it shows the back buffer in the window.
#pragma once

#include <SDL.h>

#include <memory>
#include <string_view>

#include "host/host_result.h"
#include "pipeline/output_image.h"

struct _XDisplay;  // Xlib's Display

namespace outro {

// OpenGL 1.1 with 1.2's edge clamping, which every desktop driver offers in a compatibility context.
struct GlCalls {
  using Enum = unsigned int;
  const unsigned char* (*GetString)(Enum name);
  void (*Viewport)(int x, int y, int width, int height);
  void (*Scissor)(int x, int y, int width, int height);
  void (*Enable)(Enum cap);
  void (*Disable)(Enum cap);
  void (*ClearColor)(float red, float green, float blue, float alpha);
  void (*Clear)(unsigned int mask);
  void (*GenTextures)(int count, unsigned int* textures);
  void (*DeleteTextures)(int count, const unsigned int* textures);
  void (*BindTexture)(Enum target, unsigned int texture);
  void (*TexParameteri)(Enum target, Enum name, int value);
  void (*TexEnvi)(Enum target, Enum name, int value);
  void (*PixelStorei)(Enum name, int value);
  void (*TexImage2D)(Enum target, int level, int internal_format, int width, int height, int border, Enum format,
                     Enum type, const void* pixels);
  void (*TexSubImage2D)(Enum target, int level, int x, int y, int width, int height, Enum format, Enum type,
                        const void* pixels);
  void (*MatrixMode)(Enum mode);
  void (*LoadIdentity)();
  void (*Ortho)(double left, double right, double bottom, double top, double near, double far);
  void (*Begin)(Enum mode);
  void (*End)();
  void (*TexCoord2f)(float s, float t);
  void (*Vertex2i)(int x, int y);
};

// Whether an OpenGL renderer's name (GL_RENDERER) is one of Mesa's rasterisers on the CPU.
bool names_software_rasteriser(std::string_view renderer);

// Used on the thread that made it, where it stays current.
class GlContext {
 public:
  // Makes the window an OpenGL window if it is not one yet (SDL makes it anew for that), the context
  // current on it with vsync where the host has it, and loads the entry points.
  static HostResult<std::unique_ptr<GlContext>> open(SDL_Window* window);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  const GlCalls& gl() const { return gl_; }
  // The renderer rasterises on the CPU (llvmpipe and its kin).
  bool in_software() const { return in_software_; }
  // Textures of any size, not only powers of two (OpenGL 2.0 or its extension).
  bool any_texture_size() const { return any_texture_size_; }
  // The back buffer can be shown in part, without a swap (GLX_MESA_copy_sub_buffer, on hardware).
  bool shows_part() const { return copy_sub_buffer_ != nullptr; }

  // Shows the back buffer whole, at the host's next refresh where vsync is on; what the back
  // buffer holds afterwards is undefined.
  void show_whole();
  // Shows `part` of the back buffer (window pixels from the top left) at once; only where
  // shows_part(). The back buffer keeps what it holds.
  void show_part(PixelRect part, int drawable_height);

 private:
  using CopySubBuffer = void (*)(_XDisplay* display, unsigned long drawable, int x, int y, int width, int height);
  GlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}

  SDL_Window* window_;
  SDL_GLContext context_;
  GlCalls gl_{};
  bool in_software_ = false;
  bool any_texture_size_ = false;
  CopySubBuffer copy_sub_buffer_ = nullptr;
  _XDisplay* x_display_ = nullptr;
  unsigned long x_window_ = 0;
};

}  // namespace outro
