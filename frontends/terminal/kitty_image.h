// Frames as kitty graphics images: the frame's own pixels, compressed, scaled by the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render.h"

namespace outro {

// Keeps its buffers from one picture to the next: a frame's RGB is about a megabyte.
class KittyImages {
 public:
  // The escape sequences that replace every image shown so far with `frame`, placed at the cursor
  // over `columns` x `rows` cells: zlib-compressed RGB at the frame's own size, or box-filtered
  // down to `max_width` x `max_height` pixels where those are smaller (the cells' pixel size).
  std::string image(const IndexedFrame& frame, int columns, int rows, int max_width, int max_height);

 private:
  std::vector<std::uint8_t> rgb_, deflated_;
};

}  // namespace outro
