// Nearest-neighbour scaling with column and row maps; a row that repeats the one above is copied.
#include "pipeline/nearest_look.h"

#include <algorithm>
#include <cstring>

namespace outro {

namespace {

void map_axis(int native_size, int place_size, std::vector<int>& map) {
  map.resize(static_cast<std::size_t>(place_size));
  for (int i = 0; i < place_size; ++i) {
    map[static_cast<std::size_t>(i)] = static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * native_size /
                                                        (2 * static_cast<std::int64_t>(place_size)));
  }
}

// Pixels of `bytes` bytes, each the colour of the index above it; with a whole-number factor the
// column map is not read: each native pixel's value is stored `factor` times.
template <int kBytes>
void scale_row(const std::uint8_t* indices, const PaletteExpansion& colours, const int* columns, int place_x0,
               int count, int factor, std::uint8_t* out) {
  if (factor > 0) {
    int x = place_x0;
    const int end = place_x0 + count;
    while (x < end) {
      const std::uint32_t value = colours[indices[x / factor]];
      const int run_end = std::min(end, (x / factor + 1) * factor);
      for (; x < run_end; ++x, out += kBytes) store_pixel(out, value, kBytes);
    }
    return;
  }
  for (int i = 0; i < count; ++i, out += kBytes) store_pixel(out, colours[indices[columns[place_x0 + i]]], kBytes);
}

}  // namespace

void NearestLook::map_axes(int native_width, int native_height, PixelRect place) {
  if (native_width == native_width_ && native_height == native_height_ && place.width == place_width_ &&
      place.height == place_height_)
    return;
  map_axis(native_width, place.width, source_column_);
  map_axis(native_height, place.height, source_row_);
  factor_x_ = place.width % native_width == 0 ? place.width / native_width : 0;
  native_width_ = native_width;
  native_height_ = native_height;
  place_width_ = place.width;
  place_height_ = place.height;
}

void NearestLook::draw_row(const std::uint8_t* indices, int place_x0, int count, std::uint8_t* out) const {
  switch (colours_.format().bytes_per_pixel()) {
    case 1: scale_row<1>(indices, colours_, source_column_.data(), place_x0, count, factor_x_, out); break;
    case 3: scale_row<3>(indices, colours_, source_column_.data(), place_x0, count, factor_x_, out); break;
    default: scale_row<4>(indices, colours_, source_column_.data(), place_x0, count, factor_x_, out); break;
  }
}

void NearestLook::draw(const LookSource& source, PixelRect place, PixelRect region, const OutputImage& target) {
  const IndexedFrame& picture = source.indexed;
  if (region.empty() || picture.width <= 0 || picture.height <= 0) return;
  map_axes(picture.width, picture.height, place);
  colours_.take(picture.palette, target.format);
  const int bytes = target.format.bytes_per_pixel();
  const std::size_t row_bytes = static_cast<std::size_t>(region.width) * static_cast<std::size_t>(bytes);
  const std::uint8_t* previous = nullptr;
  int previous_source = -1;
  for (int y = region.y; y < region.y + region.height; ++y) {
    std::uint8_t* out = target.row(y) + static_cast<std::ptrdiff_t>(region.x) * bytes;
    const int source_row = source_row_[static_cast<std::size_t>(y - place.y)];
    if (source_row == previous_source) {
      std::memcpy(out, previous, row_bytes);
    } else {
      const std::uint8_t* indices =
          picture.pixels.data() + static_cast<std::size_t>(source_row) * static_cast<std::size_t>(picture.width);
      draw_row(indices, region.x - place.x, region.width, out);
    }
    previous = out;
    previous_source = source_row;
  }
}

}  // namespace outro
