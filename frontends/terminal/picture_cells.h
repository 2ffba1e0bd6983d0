// Pictures for the terminal: kitty or sixel graphics where the terminal has them and its pixel size
// is known, Unicode block symbols (ASCII outside UTF-8) in the colours it has otherwise.
#pragma once

#include <memory>
#include <string_view>

#include "frontends/terminal/row_painter.h"
#include "frontends/terminal/sgr_colour.h"
#include "frontends/terminal/tty_session.h"
#include "platform/video_decoding.h"

namespace outro {

enum class PictureKind { symbols, sixel, kitty };

// Where and how large a picture of display aspect 4:3 is drawn. Symbols take at most 320x120
// cells; a sixel image at most twice the source's width and at most 640 pixels wide (and three
// quarters of that in height);
// a kitty image carries at most the source's own pixels, which the terminal scales to its cells.
struct PicturePlan {
  PictureKind kind = PictureKind::symbols;
  int top = 1, left = 1;  // the top left cell, 1-based
  int columns = 1, rows = 1;
  int cell_width = 8, cell_height = 16;   // pixels; the common 1:2 cell when the terminal does not say
  int pixel_width = 0, pixel_height = 0;  // of a sixel or kitty image
};

// The plan for a `frame_width` x `frame_height` frame in `terminal`, given the best graphics the
// terminal offers (which need its pixel size).
PicturePlan plan_picture(PictureKind best, int frame_width, int frame_height, const TerminalSize& terminal);

// The best graphics that the terminal type in the environment (TERM and the like) names: what a
// terminal that does not answer the queries is taken to have.
PictureKind graphics_named_by(char** environment);

class PictureCells {
 public:
  // Symbols in `depth`'s colours, from ASCII alone unless the terminal writes UTF-8.
  PictureCells(ColourDepth depth, bool utf8);
  ~PictureCells();
  PictureCells(const PictureCells&) = delete;
  PictureCells& operator=(const PictureCells&) = delete;

  // The frame as planned for the `best` graphics the terminal has: one row per cell row of
  // symbols, or a single row holding the image.
  CellRows draw(const IndexedFrame& frame, const TerminalSize& terminal, PictureKind best);
  // What removes the images drawn since the last call, beyond clearing the screen (kitty keeps
  // them otherwise).
  std::string_view clear_images();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace outro
