// Pictures as block symbols: each cell an upper and a lower half (U+2580 in the upper half's colour
// on the lower half's), or outside UTF-8 a space in the cell's one colour; without colours, the lit
// halves as U+2580, U+2584 and U+2588 (outside UTF-8, '#' for a lit cell).
#pragma once

#include <string>
#include <vector>

#include "frontends/terminal/sgr_colour.h"
#include "platform/video_decoding.h"

namespace outro {

// The frame over `columns` x `rows` cells, one self-contained string per row (colours set within,
// reset at its end). Each half cell takes the lit (not black) colour that covers most of the source
// pixels it spans (black where none is lit), so that the show's one-pixel lines and dots stay bright.
std::vector<std::string> block_symbol_rows(const IndexedFrame& frame, int columns, int rows, ColourDepth depth,
                                           bool utf8);

}  // namespace outro
