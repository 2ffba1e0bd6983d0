// Pictures for the terminal through libchafa: sixel or kitty graphics where the terminal has them,
// Unicode block symbols in true colour (or the best palette it has) otherwise.
#pragma once

#include <memory>
#include <string_view>

#include "frontends/terminal/row_painter.h"
#include "frontends/terminal/tty_session.h"
#include "platform/render.h"

namespace outro {

// The cells of the largest picture of display aspect 4:3 in `available`, for cells of the given
// pixel size.
void fit_picture_cells(const TerminalSize& available, int cell_width, int cell_height, int& columns, int& rows);

class PictureCells {
 public:
  // Takes the terminal's graphics from the environment (TERM, COLORTERM and the like).
  explicit PictureCells(char** environment);
  ~PictureCells();
  PictureCells(const PictureCells&) = delete;
  PictureCells& operator=(const PictureCells&) = delete;

  // The frame at a 4:3 display aspect, as large as the terminal allows, centred: one row per cell
  // row of symbols, or a single row holding the whole sixel or kitty image.
  CellRows draw(const IndexedFrame& frame, const TerminalSize& terminal);
  // What removes the images drawn so far, beyond clearing the screen (kitty keeps them otherwise).
  std::string_view clear_images() const;

 private:
  struct Chafa;
  std::unique_ptr<Chafa> chafa_;
};

}  // namespace outro
