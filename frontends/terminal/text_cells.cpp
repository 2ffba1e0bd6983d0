// SGR colour runs over the text grid.
#include "frontends/terminal/text_cells.h"

#include <algorithm>

#include "frontends/text_screen.h"
#include "platform/cp437.h"

namespace outro {

namespace {

void append_colour(std::string& out, int selector, Rgb8 c) {
  out += ';';
  out += std::to_string(selector);
  out += ";2;" + std::to_string(c.r) + ';' + std::to_string(c.g) + ';' + std::to_string(c.b);
}

}  // namespace

std::string text_screen_sequences(const Vga& vga, int top, int left, RenderPhase phase) {
  std::string out;
  for (int row = 0; row < kTextRows; ++row) {
    out += "\x1b[" + std::to_string(top + row) + ';' + std::to_string(left) + 'H';
    int last_style = -1;
    for (int column = 0; column < kTextColumns; ++column) {
      const TextCell cell = vga.cell(row, column);
      const bool hidden = (cell.attribute & 0x80) != 0 && !phase.blink_on;
      const int style = (cell.attribute & 0x7F) | (hidden ? 0x100 : 0);
      if (style != last_style) {
        Rgb8 foreground = to_rgb8(vga.colour_of(cell.attribute & 15));
        Rgb8 background = to_rgb8(vga.colour_of((cell.attribute >> 4) & 7));
        if (hidden) foreground = background;
        out += "\x1b[0";
        append_colour(out, 38, foreground);
        append_colour(out, 48, background);
        out += 'm';
        last_style = style;
      }
      append_utf8(out, cp437_to_unicode(cell.code));
    }
  }
  out += "\x1b[0m";
  return out;
}

std::string final_text_lines(const Vga& vga) {
  const std::vector<std::string> rows = text_rows_utf8(vga);
  int count = vga.cursor().row;
  for (int row = 0; row < static_cast<int>(rows.size()); ++row)
    if (!rows[row].empty()) count = std::max(count, row + 1);
  std::string out;
  for (int row = 0; row < count; ++row) out += rows[row] + "\n";
  return out;
}

}  // namespace outro
