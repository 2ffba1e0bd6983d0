// Video memory decoded into pictures: the mode in force at its native size, as palette indices.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/palettes.h"
#include "platform/vga.h"

namespace outro {

// One picture as palette indices plus the palette they index (16 entries in the 16-colour modes,
// 256 in mode 13h). Text mode is 720x400: 80x25 cells of 9x16 dots.
struct IndexedFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<Rgb8> palette;
};

inline constexpr int kTextCellWidth = 9;
inline constexpr int kTextWidth = kTextColumns * kTextCellWidth;  // 720
inline constexpr int kTextHeight = kTextRows * 16;                // 400

struct BlinkPhase {
  bool cursor_on = false;  // the cursor's blink phase (drawn only when its shape is visible)
  bool blink_on = true;    // phase of blinking characters (attribute bit 7)
};

// Native size of a mode's picture.
int native_width(BiosMode mode);
int native_height(BiosMode mode);
// The colours a picture of the mode indexes: 16, or 256 in mode 13h.
int palette_size(BiosMode mode);

// Draws the 80x25 cells into `pixels` (720x400 palette indices, row by row) with the cursor and the
// blinking characters as `phase` shows them.
void decode_text(const Vga::TextMemory& cells, CursorPosition cursor, CursorShape shape, BlinkPhase phase,
                 std::span<std::uint8_t> pixels);
// Draws the one cell at `row`, `column` of `cells` as decode_text does.
void decode_text_cell(const Vga::TextMemory& cells, int row, int column, CursorPosition cursor, CursorShape shape,
                      BlinkPhase phase, std::span<std::uint8_t> pixels);
// The colours of the mode in force, palette_size() of them.
void palette_of(const Vga& vga, std::vector<Rgb8>& palette);
// The whole picture of `vga` at native size, as shown in `phase`.
void decode_indexed(const Vga& vga, IndexedFrame& frame, BlinkPhase phase = {});

}  // namespace outro
