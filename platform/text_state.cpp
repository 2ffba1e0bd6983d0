// Text redrawn by cells: a cell is drawn again when its code, its attribute, the cursor's dots in it
// or (with the blink attribute) the characters' blink phase differ.
#include "platform/text_state.h"

#include <algorithm>

namespace outro {

namespace {

// Whether the cursor shows in the cell at `index`, and with which lines.
struct CursorDots {
  bool shown = false;
  int start = 0, end = 0;
  friend bool operator==(const CursorDots&, const CursorDots&) = default;
};

CursorDots cursor_dots(int index, const TextState& text, BlinkPhase phase) {
  const CursorShape shape = text.cursor_shape;
  if (!phase.cursor_on || !shape.visible() || text.cursor.row * kTextColumns + text.cursor.column != index) return {};
  return {true, shape.start & 31, shape.end & 31};
}

bool blinks(const TextCell& cell) { return (cell.attribute & 0x80) != 0; }

// The rows of the cells drawn, as they are drawn one by one.
class DrawnRows {
 public:
  void add(int row) {
    first_ = std::min(first_, row);
    end_ = std::max(end_, row + 1);
  }
  RowSpan span() const { return first_ < end_ ? RowSpan{first_ * 16, end_ * 16} : RowSpan{}; }

 private:
  int first_ = kTextRows, end_ = 0;
};

}  // namespace

bool shows_blinking(const TextState& text) {
  return text.cursor_shape.visible() || std::any_of(text.cells.begin(), text.cells.end(), blinks);
}

RowSpan redraw_phases(const TextState& text, BlinkPhase phase, std::span<std::uint8_t> pixels) {
  DrawnRows drawn;
  const auto redraw = [&](int index) {
    decode_text_cell(text.cells, index / kTextColumns, index % kTextColumns, text.cursor, text.cursor_shape, phase,
                     pixels);
    drawn.add(index / kTextColumns);
  };
  const int cursor_index = text.cursor.row * kTextColumns + text.cursor.column;
  const bool cursor_inside = text.cursor.row >= 0 && text.cursor.row < kTextRows && text.cursor.column >= 0 &&
                             text.cursor.column < kTextColumns;
  if (cursor_inside && cursor_dots(cursor_index, text, text.phase) != cursor_dots(cursor_index, text, phase))
    redraw(cursor_index);
  if (text.phase.blink_on != phase.blink_on) {
    for (int index = 0; index < kTextColumns * kTextRows; ++index)
      if (blinks(text.cells[static_cast<std::size_t>(index)])) redraw(index);
  }
  return drawn.span();
}

RowSpan redraw_text(const TextState* drawn, const TextState& now, std::span<std::uint8_t> pixels) {
  if (drawn && drawn->cursor == now.cursor && drawn->cursor_shape == now.cursor_shape && drawn->cells == now.cells)
    return redraw_phases(*drawn, now.phase, pixels);
  const bool blink_turned = drawn && drawn->phase.blink_on != now.phase.blink_on;
  DrawnRows rows;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const int index = row * kTextColumns + column;
      const TextCell cell = now.cells[static_cast<std::size_t>(index)];
      const bool same = drawn && cell == drawn->cells[static_cast<std::size_t>(index)] &&
                        !(blink_turned && blinks(cell)) &&
                        cursor_dots(index, now, now.phase) == cursor_dots(index, *drawn, drawn->phase);
      if (same) continue;
      decode_text_cell(now.cells, row, column, now.cursor, now.cursor_shape, now.phase, pixels);
      rows.add(row);
    }
  }
  return rows.span();
}

}  // namespace outro
