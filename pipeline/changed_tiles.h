// Which parts of a native picture changed since the last one: 16x16 tiles, merged across each row.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/output_image.h"
#include "platform/finished_frame.h"
#include "platform/video_decoding.h"

namespace outro {

class ChangedTiles {
 public:
  // Tiles of the picture compared for changes: 16x16 pixels (a text cell is 9x16).
  static constexpr int kTileSize = 16;

  // Takes `picture` as the last one seen, without comparing (its size and pixels only).
  void reset(const IndexedFrame& picture);
  // The rectangles (native pixels) of the tiles of `picture` that differ from the last picture
  // seen, changed tiles of one row merged; `picture` becomes the last one seen. Same size as the
  // last one only; only the rows of `rows` are compared (the others are known to be the same).
  const std::vector<PixelRect>& compare(const IndexedFrame& picture, RowSpan rows);

 private:
  void compare_tile_row(const IndexedFrame& picture, int tile_row, RowSpan rows);

  std::vector<std::uint8_t> last_pixels_;
  std::vector<bool> changed_;
  std::vector<PixelRect> rects_;
};

}  // namespace outro
