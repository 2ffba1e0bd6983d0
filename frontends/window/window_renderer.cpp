// Parsing of the window renderer setting.
#include "frontends/window/window_renderer.h"

namespace outro {

std::optional<WindowRenderer> parse_window_renderer(std::string_view text) {
  if (text == "gpu") return WindowRenderer::gpu;
  if (text == "software") return WindowRenderer::software;
  return std::nullopt;
}

}  // namespace outro
