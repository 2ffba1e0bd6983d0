// Parsing of the setting that picks the window's painter (OUTRO_RENDERER).
#include "frontends/window/window_painter_kind.h"

namespace outro {

std::optional<WindowPainterKind> parse_window_painter_kind(std::string_view text) {
  if (text == "gpu") return WindowPainterKind::gpu;
  if (text == "software") return WindowPainterKind::software;
  return std::nullopt;
}

}  // namespace outro
