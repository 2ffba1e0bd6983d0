// Character grids from the text mode, and as SGR colour runs or plain lines.
#include "frontends/terminal/character_grid.h"

#include <algorithm>

#include "frontends/terminal/sgr_colour.h"

namespace outro {

namespace {

std::string row_cells(const CharacterGrid& grid, int row, int columns, const TerminalCharset& charset,
                      ColourDepth depth) {
  std::string out;
  const CharacterCell* last = nullptr;
  for (int column = 0; column < columns; ++column) {
    const CharacterCell& cell = grid.at(row, column);
    if (depth == ColourDepth::none) {
      // Without colours a character in its background's colour (blinking, off) is not shown.
      out += cell.foreground == cell.background ? std::string(" ") : charset.bytes_of(cell.code);
      continue;
    }
    // Only the colours that change, so that a sequence has at most 10 parameters (both colours in
    // 24-bit): some terminals ignore longer ones. Nothing else is set, so nothing needs a reset.
    const bool new_foreground = !last || last->foreground != cell.foreground;
    const bool new_background = !last || last->background != cell.background;
    if (new_foreground || new_background) {
      out += "\x1b[";
      if (new_foreground) append_sgr_colour(out, true, cell.foreground, depth);
      if (new_foreground && new_background) out += ';';
      if (new_background) append_sgr_colour(out, false, cell.background, depth);
      out += 'm';
      last = &cell;
    }
    out += charset.bytes_of(cell.code);
  }
  out += "\x1b[0m";
  return out;
}

}  // namespace

CharacterGrid text_mode_grid(const FinishedFrame& frame) {
  const bool blink_on = frame.phase().blink_on;
  const std::vector<Rgb8>& palette = frame.palette();
  CharacterGrid grid{kTextColumns, kTextRows, {}};
  grid.cells.reserve(frame.cells().size());
  for (const TextCell& cell : frame.cells()) {
    const bool hidden = (cell.attribute & 0x80) != 0 && !blink_on;
    const Rgb8 background = palette[(cell.attribute >> 4) & 7];
    const Rgb8 foreground = hidden ? background : palette[cell.attribute & 15];
    grid.cells.push_back(CharacterCell{cell.code, foreground, background});
  }
  return grid;
}

bool shows_as_characters(const TerminalSize& terminal, int columns) { return terminal.columns >= columns; }

CellRows character_rows(const CharacterGrid& grid, const TerminalSize& terminal, const TerminalCharset& charset,
                        ColourDepth depth) {
  const int columns = std::min(grid.columns, terminal.columns);
  const int rows = std::min(grid.rows, terminal.rows);
  CellRows picture;
  picture.top = (terminal.rows - rows) / 2 + 1;
  picture.left = (terminal.columns - columns) / 2 + 1;
  for (int row = 0; row < rows; ++row) picture.rows.push_back(row_cells(grid, row, columns, charset, depth));
  return picture;
}

std::vector<std::string> plain_rows(const CharacterGrid& grid, const TerminalCharset& charset) {
  std::vector<std::string> rows;
  for (int row = 0; row < grid.rows; ++row) {
    std::string line;
    for (int column = 0; column < grid.columns; ++column) line += charset.bytes_of(grid.at(row, column).code);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(std::move(line));
  }
  return rows;
}

std::string final_text_lines(const FinishedFrame& frame, const TerminalCharset& charset) {
  const std::vector<std::string> rows = plain_rows(text_mode_grid(frame), charset);
  int count = frame.cursor().row;
  for (int row = 0; row < static_cast<int>(rows.size()); ++row)
    if (!rows[row].empty()) count = std::max(count, row + 1);
  std::string out;
  for (int row = 0; row < count; ++row) out += rows[row] + "\n";
  return out;
}

}  // namespace outro
