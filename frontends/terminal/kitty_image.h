// Frames as kitty graphics images: the frame's own pixels, compressed, scaled by the terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/area_mean_look.h"
#include "pipeline/picture_pipeline.h"
#include "platform/video_decoding.h"

namespace outro {

// Keeps its buffers from one picture to the next: a frame's RGB is about a megabyte.
class KittyImages {
 public:
  // The escape sequences that replace every image shown so far with `frame`, placed at the cursor
  // over `columns` x `rows` cells: zlib-compressed RGB at the frame's own size, or its area-weighted
  // means at `max_width` x `max_height` pixels where those are smaller (the cells' pixel size).
  std::string image(const IndexedFrame& frame, int columns, int rows, int max_width, int max_height);

 private:
  PictureImage own_size_{kRgb24};
  PictureImage fewer_pixels_{kRgb24, std::make_unique<AreaMeanLook>()};
  std::vector<std::uint8_t> deflated_;
};

}  // namespace outro
