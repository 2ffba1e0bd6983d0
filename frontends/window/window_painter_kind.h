// The window's way to the screen: through the GPU, or through a window surface without OpenGL.
#pragma once

#include <optional>
#include <string_view>

namespace outro {

enum class WindowPainterKind {
  automatic,  // the GPU where the host has hardware acceleration, else the window surface
  gpu,        // SDL's accelerated renderer (OpenGL), even where it is a software rasteriser
  software,   // the window surface, scaled by the program itself
};

// The setting's value: "gpu" or "software"; nothing for any other text.
std::optional<WindowPainterKind> parse_window_painter_kind(std::string_view text);

}  // namespace outro
