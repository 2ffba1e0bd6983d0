// Frames as kitty graphics images: the frame's own pixels, compressed, scaled by the terminal.
#pragma once

#include <string>

#include "platform/render.h"

namespace outro {

// The escape sequences that replace every image shown so far with `frame`, placed at the cursor
// over `columns` x `rows` cells: zlib-compressed RGB at the frame's own size, or box-filtered down
// to `max_width` x `max_height` pixels where those are smaller (the cells' pixel size).
std::string kitty_image(const IndexedFrame& frame, int columns, int rows, int max_width, int max_height);

}  // namespace outro
