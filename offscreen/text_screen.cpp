// Text rows of the VGA's text memory, decoded through code page 437.
#include "offscreen/text_screen.h"

#include "platform/cp437.h"

namespace outro {

std::vector<std::string> text_rows_utf8(const Vga::TextMemory& cells) {
  std::vector<std::string> rows;
  for (int row = 0; row < kTextRows; ++row) {
    std::string codes;
    for (int column = 0; column < kTextColumns; ++column) {
      codes += static_cast<char>(cells[row * kTextColumns + column].code);
    }
    std::string line = cp437_to_utf8(codes);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(std::move(line));
  }
  return rows;
}

}  // namespace outro
