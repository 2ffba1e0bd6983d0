// The text picture of a finished frame, drawn when a front end first asks for it: only the cells
// whose dots differ from those it shows.
#include "platform/finished_frame.h"

#include <algorithm>

namespace outro {

namespace {

// Whether the cursor shows in the cell at `index`, and with which lines.
struct CursorDots {
  bool shown = false;
  int start = 0, end = 0;
  friend bool operator==(const CursorDots&, const CursorDots&) = default;
};

CursorDots cursor_dots(int index, CursorPosition cursor, CursorShape shape, BlinkPhase phase) {
  if (!phase.cursor_on || !shape.visible() || cursor.row * kTextColumns + cursor.column != index) return {};
  return {true, shape.start & 31, shape.end & 31};
}

}  // namespace

const IndexedFrame& FinishedFrame::picture() const {
  if (picture_stale_) {
    draw_text();
    picture_stale_ = false;
  }
  return picture_;
}

std::uint64_t FinishedFrame::picture_version() const {
  picture();
  return version_;
}

RowSpan FinishedFrame::changed_rows() const {
  if (mode_ != BiosMode::text80x25) return {0, picture_.height};
  picture();
  return drawn_.rows;
}

void FinishedFrame::draw_text() const {
  const bool blink_turned = drawn_.phase.blink_on != phase_.blink_on;
  int first_row = kTextRows, end_row = 0;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const int index = row * kTextColumns + column;
      const TextCell cell = cells_[static_cast<std::size_t>(index)];
      const bool same = drawn_.valid && cell == drawn_.cells[static_cast<std::size_t>(index)] &&
                        !(blink_turned && (cell.attribute & 0x80) != 0) &&
                        cursor_dots(index, cursor_, cursor_shape_, phase_) ==
                            cursor_dots(index, drawn_.cursor, drawn_.cursor_shape, drawn_.phase);
      if (same) continue;
      decode_text_cell(cells_, row, column, cursor_, cursor_shape_, phase_, picture_.pixels);
      first_row = std::min(first_row, row);
      end_row = row + 1;
    }
  }
  ++version_;
  drawn_.valid = true;
  drawn_.cells = cells_;
  drawn_.cursor = cursor_;
  drawn_.cursor_shape = cursor_shape_;
  drawn_.phase = phase_;
  drawn_.rows = first_row < end_row ? RowSpan{first_row * 16, end_row * 16} : RowSpan{};
}

}  // namespace outro
