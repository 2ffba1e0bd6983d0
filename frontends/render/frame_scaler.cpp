// Nearest-neighbour scaling with precomputed column and row maps; repeated rows are copied whole.
#include "frontends/render/frame_scaler.h"

#include <algorithm>
#include <cstdint>

namespace outro {

namespace {

void map_axis(int source_size, int size, std::vector<int>& map) {
  map.resize(size);
  for (int i = 0; i < size; ++i) {
    map[i] = static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * source_size / (2 * static_cast<std::int64_t>(size)));
  }
}

}  // namespace

void FrameScaler::map_source_size(int source_width, int source_height) {
  if (source_width == mapped_width_ && source_height == mapped_height_) return;
  map_axis(source_width, width_, source_column_);
  map_axis(source_height, height_, source_row_);
  mapped_width_ = source_width;
  mapped_height_ = source_height;
}

void FrameScaler::scale(const IndexedFrame& source, IndexedFrame& out) {
  map_source_size(source.width, source.height);
  out.width = width_;
  out.height = height_;
  out.palette = source.palette;
  out.pixels.resize(static_cast<std::size_t>(width_) * height_);
  const std::size_t row_bytes = static_cast<std::size_t>(width_);
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* row = out.pixels.data() + y * row_bytes;
    if (y > 0 && source_row_[y] == source_row_[y - 1]) {
      std::copy_n(row - row_bytes, row_bytes, row);
      continue;
    }
    const std::uint8_t* source_row = source.pixels.data() + static_cast<std::size_t>(source_row_[y]) * source.width;
    for (int x = 0; x < width_; ++x) row[x] = source_row[source_column_[x]];
  }
}

}  // namespace outro
