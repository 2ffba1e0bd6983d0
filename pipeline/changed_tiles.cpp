// Row-wise comparison with the last picture; only rows that differ are compared tile by tile.
#include "pipeline/changed_tiles.h"

#include <algorithm>
#include <cstring>

namespace outro {

void ChangedTiles::reset(const IndexedFrame& picture) { last_pixels_ = picture.pixels; }

const std::vector<PixelRect>& ChangedTiles::compare(const IndexedFrame& picture, RowSpan rows) {
  rects_.clear();
  rows = {std::max(rows.begin, 0), std::min(rows.end, picture.height)};
  for (int tile_row = rows.begin / kTileSize; tile_row * kTileSize < rows.end; ++tile_row)
    compare_tile_row(picture, tile_row, rows);
  return rects_;
}

void ChangedTiles::compare_tile_row(const IndexedFrame& picture, int tile_row, RowSpan rows) {
  const int columns = (picture.width + kTileSize - 1) / kTileSize;
  const int y0 = tile_row * kTileSize, y1 = std::min(picture.height, y0 + kTileSize);
  changed_.assign(static_cast<std::size_t>(columns), false);
  const std::size_t width = static_cast<std::size_t>(picture.width);
  for (int y = std::max(y0, rows.begin); y < std::min(y1, rows.end); ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * width;
    if (std::memcmp(&picture.pixels[row], &last_pixels_[row], width) == 0) continue;
    for (int c = 0; c < columns; ++c) {
      if (changed_[static_cast<std::size_t>(c)]) continue;
      const std::size_t x0 = static_cast<std::size_t>(c) * kTileSize;
      const std::size_t tile_width = std::min<std::size_t>(kTileSize, width - x0);
      changed_[static_cast<std::size_t>(c)] =
          std::memcmp(&picture.pixels[row + x0], &last_pixels_[row + x0], tile_width) != 0;
    }
    // The copy of the last picture follows row by row: most rows of most frames stay the same.
    std::memcpy(&last_pixels_[row], &picture.pixels[row], width);
  }
  for (int c = 0; c < columns;) {
    if (!changed_[static_cast<std::size_t>(c)]) {
      ++c;
      continue;
    }
    const int start = c;
    while (c < columns && changed_[static_cast<std::size_t>(c)]) ++c;
    const int x0 = start * kTileSize, x1 = std::min(picture.width, c * kTileSize);
    rects_.push_back({x0, y0, x1 - x0, y1 - y0});
  }
}

}  // namespace outro
