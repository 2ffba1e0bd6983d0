// Scales the native picture of any screen mode to one output size by nearest neighbour.
#pragma once

#include <vector>

#include "platform/render.h"

namespace outro {

// Output pixel (x, y) shows the source pixel under its centre: column (2x + 1) * source_width /
// (2 * width), and likewise for rows. The column and row maps are kept for the last source size.
class FrameScaler {
 public:
  FrameScaler(int width, int height) : width_(width), height_(height) {}

  // `out` becomes width x height pixels with the source's palette; its buffers are reused.
  void scale(const IndexedFrame& source, IndexedFrame& out);

 private:
  void map_source_size(int source_width, int source_height);

  int width_;
  int height_;
  int mapped_width_ = 0;
  int mapped_height_ = 0;
  std::vector<int> source_column_;  // per output column
  std::vector<int> source_row_;     // per output row
};

}  // namespace outro
