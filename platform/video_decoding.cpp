// Decoding of text cells (with the 9th-dot rule), 4-bit planar pixels and the mode-13h window.
#include "platform/video_decoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/font.h"

namespace outro {

namespace {

// Turns the video memory of the mode in force into one palette index per pixel, row by row.
// decode_indexed sizes the frame, fills its palette and then picks the decoder by mode: planar and
// linear pixels are copied as they are, text is drawn cell by cell. Nothing here keeps state
// between calls, so the blink phase comes in as an argument.
constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// For each row of 8 glyph bits, 0xFF in the bytes (in memory order, left to right) of the lit dots.
constexpr std::array<std::uint64_t, 256> kDotMasks = [] {
  // The leftmost dot goes into the lowest byte, which memcpy stores first only on a little-endian
  // machine. Bits 0x80 give 0xFF, bits 0x01 give 0xFF << 56.
  static_assert(std::endian::native == std::endian::little);
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits)
    for (int dx = 0; dx < 8; ++dx)
      if (bits & (0x80 >> dx)) masks[static_cast<std::size_t>(bits)] |= std::uint64_t{0xFF} << (8 * dx);
  return masks;
}();

// The VGA's line-graphics enable: codes C0h-DFh repeat their 8th dot into the 9th column.
bool repeats_eighth_dot(std::uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

}  // namespace

void decode_text_cell(const Vga::TextMemory& cells, int row, int column, CursorPosition cursor, CursorShape shape,
                      BlinkPhase phase, std::span<std::uint8_t> pixels) {
  const TextCell cell = cells[row * kTextColumns + column];
  // Bit 7 is the blink flag, so the background has three bits. Attribute 0x9E is blinking 14 on 1;
  // in the off phase the glyph is drawn 1 on 1 and vanishes.
  const std::uint8_t background = (cell.attribute >> 4) & 7;
  const bool blinking = (cell.attribute & 0x80) != 0;
  const std::uint8_t foreground = (blinking && !phase.blink_on) ? background : (cell.attribute & 15);
  const bool cursor_here = phase.cursor_on && shape.visible() && cursor.row == row && cursor.column == column;
  // The product repeats the index in all eight bytes: 14 becomes 0x0E0E0E0E0E0E0E0E.
  const std::uint64_t foreground_dots = foreground * kEveryByte, background_dots = background * kEveryByte;
  for (int dy = 0; dy < 16; ++dy) {
    const std::uint8_t bits = glyph_row(cell.code, dy);
    // A start line below the end line matches no dy, so no cursor is drawn.
    const bool cursor_line = cursor_here && dy >= (shape.start & 31) && dy <= (shape.end & 31);
    // `pixels` must span the whole picture, not one cell: row 1, column 2 starts at 16 * 720 + 18
    // = 11538.
    std::uint8_t* dots = pixels.data() + (row * 16 + dy) * kTextWidth + column * kTextCellWidth;
    const std::uint64_t lit = cursor_line ? ~std::uint64_t{0} : kDotMasks[bits];
    const std::uint64_t eight = (foreground_dots & lit) | (background_dots & ~lit);
    std::memcpy(dots, &eight, sizeof eight);
    // The cursor covers all nine columns; otherwise the ninth dot is background unless a
    // line-graphics code has its eighth dot lit.
    const bool ninth = cursor_line || (repeats_eighth_dot(cell.code) && (bits & 1));
    dots[8] = ninth ? foreground : background;
  }
}

void decode_text(const Vga::TextMemory& cells, CursorPosition cursor, CursorShape shape, BlinkPhase phase,
                 std::span<std::uint8_t> pixels) {
  for (int row = 0; row < kTextRows; ++row)
    for (int column = 0; column < kTextColumns; ++column)
      decode_text_cell(cells, row, column, cursor, shape, phase, pixels);
}

int native_width(BiosMode mode) {
  switch (mode) {
    case BiosMode::text80x25: return kTextWidth;
    case BiosMode::planar640x480: return kPlanarWidth;
    case BiosMode::linear320x200: return kLinearWidth;
  }
  return 0;
}

int native_height(BiosMode mode) {
  switch (mode) {
    case BiosMode::text80x25: return kTextHeight;
    case BiosMode::planar640x480: return kPlanarHeight;
    case BiosMode::linear320x200: return kLinearHeight;
  }
  return 0;
}

int palette_size(BiosMode mode) { return mode == BiosMode::linear320x200 ? 256 : 16; }

void decode_indexed(const Vga& vga, IndexedFrame& frame, BlinkPhase phase) {
  const BiosMode mode = vga.mode();
  frame.width = native_width(mode);
  frame.height = native_height(mode);
  // Sized before decoding, because the decoders write in place and never grow the vector.
  frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
  palette_of(vga, frame.palette);
  switch (mode) {
    case BiosMode::text80x25: decode_text(vga.text(), vga.cursor(), vga.cursor_shape(), phase, frame.pixels); break;
    case BiosMode::planar640x480: std::copy(vga.planar().begin(), vga.planar().end(), frame.pixels.begin()); break;
    case BiosMode::linear320x200: std::copy_n(vga.linear().begin(), kLinearVisibleBytes, frame.pixels.begin()); break;
  }
}

void palette_of(const Vga& vga, std::vector<Rgb8>& palette) {
  palette.resize(static_cast<std::size_t>(palette_size(vga.mode())));
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = to_rgb8(vga.colour_of(static_cast<std::uint8_t>(i)));
}

}  // namespace outro
