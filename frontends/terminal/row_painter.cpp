// Row-wise differences of cell pictures.
#include "frontends/terminal/row_painter.h"

namespace outro {

void RowPainter::paint(const CellRows& picture, std::string& out) {
  // At a new position even unchanged rows must be written again.
  const bool same_place = picture.top == shown_.top && picture.left == shown_.left;
  for (std::size_t row = 0; row < picture.rows.size(); ++row) {
    if (same_place && row < shown_.rows.size() && shown_.rows[row] == picture.rows[row]) continue;
    // Each row is addressed absolutely, since skipped rows leave the cursor elsewhere.
    out += "\x1b[" + std::to_string(picture.top + static_cast<int>(row)) + ';' + std::to_string(picture.left) + 'H';
    out += picture.rows[row];
  }
  // Stored last, because the loop compares with the previous picture.
  shown_ = picture;
}

}  // namespace outro
