// SGR colour runs over the text grid.
#include "frontends/terminal/text_cells.h"

#include <algorithm>
#include <vector>

#include "frontends/text_screen.h"
#include "platform/cp437.h"

namespace outro {

namespace {

// The leading separator lets each colour follow the reset code that opens the sequence in
// row_cells.
void append_colour(std::string& out, int selector, Rgb8 c) {
  out += ';';
  out += std::to_string(selector);
  out += ";2;" + std::to_string(c.r) + ';' + std::to_string(c.g) + ';' + std::to_string(c.b);
}

// Writes a colour sequence only where the style changes, so neighbouring cells of one style share
// it.
std::string row_cells(const FinishedFrame& frame, int row, int columns) {
  const bool blink_on = frame.phase().blink_on;
  const std::vector<Rgb8>& palette = frame.palette();
  std::string out;
  // No style equals -1, so the first cell writes its colours.
  int last_style = -1;
  for (int column = 0; column < columns; ++column) {
    const TextCell cell = frame.cells()[row * kTextColumns + column];
    const bool hidden = (cell.attribute & 0x80) != 0 && !blink_on;
    // A hidden cell's style ignores the foreground; 0x100 keeps it apart from visible styles. In
    // the off phase 0x9F gives 0x110, while 0x1F stays 0x1F.
    const int style = hidden ? 0x100 | (cell.attribute & 0x70) : cell.attribute & 0x7F;
    if (style != last_style) {
      const Rgb8 background = palette[(cell.attribute >> 4) & 7];
      const Rgb8 foreground = hidden ? background : palette[cell.attribute & 15];
      out += "\x1b[0";
      append_colour(out, 38, foreground);
      append_colour(out, 48, background);
      out += 'm';
      last_style = style;
    }
    append_utf8(out, cp437_to_unicode(cell.code));
  }
  out += "\x1b[0m";
  return out;
}

}  // namespace

CellRows text_cell_rows(const FinishedFrame& frame, const TerminalSize& terminal) {
  const int columns = std::min(kTextColumns, terminal.columns);
  const int rows = std::min(kTextRows, terminal.rows);
  CellRows picture;
  // Terminal positions count from 1: 100 columns put the 80-column picture at column 11.
  picture.top = (terminal.rows - rows) / 2 + 1;
  picture.left = (terminal.columns - columns) / 2 + 1;
  for (int row = 0; row < rows; ++row) picture.rows.push_back(row_cells(frame, row, columns));
  return picture;
}

std::string final_text_lines(const FinishedFrame& frame) {
  const std::vector<std::string> rows = text_rows_utf8(frame.cells());
  // The cursor's row counts from 0, so it equals the number of rows above it. Text further down
  // raises the count; blank rows in between are kept.
  int count = frame.cursor().row;
  for (int row = 0; row < static_cast<int>(rows.size()); ++row)
    if (!rows[row].empty()) count = std::max(count, row + 1);
  std::string out;
  for (int row = 0; row < count; ++row) out += rows[row] + "\n";
  return out;
}

}  // namespace outro
