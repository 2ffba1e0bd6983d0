// Sends only the rows of a cell picture that differ from what the terminal already shows.
#pragma once

#include <string>
#include <vector>

namespace outro {

// A picture made of terminal rows, each a self-contained run of characters and colour changes
// (it sets its own colours and ends with them reset), placed with its top left cell at `top`,
// `left` (1-based).
struct CellRows {
  int top = 1, left = 1;
  std::vector<std::string> rows;
};

class RowPainter {
 public:
  // Appends to `out` what turns the last painted picture into `picture`: each changed row,
  // positioned. Everything differs after forget().
  void paint(const CellRows& picture, std::string& out);
  // The terminal was cleared (or its contents are unknown).
  void forget() { shown_.rows.clear(); }

 private:
  CellRows shown_;
};

}  // namespace outro
