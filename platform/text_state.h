// What a text screen shows (cells, cursor, blink phases), and the cells whose dots differ between
// two such states: the one rule for redrawing a text picture by parts.
#pragma once

#include <cstdint>
#include <span>

#include "platform/vga.h"
#include "platform/video_decoding.h"

namespace outro {

// Rows [begin, end) of a picture.
struct RowSpan {
  int begin = 0, end = 0;
  friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

struct TextState {
  Vga::TextMemory cells{};
  CursorPosition cursor;
  CursorShape cursor_shape;
  BlinkPhase phase;
};

// Whether the blink phases show anywhere: a visible cursor, or a character with the blink attribute.
bool shows_blinking(const TextState& text);

// Draws into `pixels` (a 720x400 picture showing `drawn`, or nothing yet when `drawn` is null) the
// cells of `now` whose dots differ, and returns the rows of those cells.
RowSpan redraw_text(const TextState* drawn, const TextState& now, std::span<std::uint8_t> pixels);
// The same for `text` shown at other blink phases: only the cursor's cell and the blinking
// characters may differ.
RowSpan redraw_phases(const TextState& text, BlinkPhase phase, std::span<std::uint8_t> pixels);

}  // namespace outro
