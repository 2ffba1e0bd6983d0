// Area-weighted means over per-axis tables of covered native pixels and their overlaps.
#include "pipeline/area_mean_look.h"

#include <algorithm>

#include "pipeline/palette_expansion.h"

namespace outro {

void AreaMeanLook::map_axis(int native_size, int place_size, Axis& axis) {
  if (axis.native_size == native_size && axis.place_size == place_size) return;
  axis.native_size = native_size;
  axis.place_size = place_size;
  axis.first.assign(1, 0);
  axis.sources.clear();
  axis.weights.clear();
  for (int out = 0; out < place_size; ++out) {
    const std::int64_t begin = std::int64_t{out} * native_size, end = begin + native_size;
    for (int index = static_cast<int>(begin / place_size);
         index < native_size && std::int64_t{index} * place_size < end; ++index) {
      const std::int64_t overlap =
          std::min(std::int64_t{index + 1} * place_size, end) - std::max(std::int64_t{index} * place_size, begin);
      if (overlap <= 0) continue;
      axis.sources.push_back(index);
      axis.weights.push_back(overlap);
    }
    axis.first.push_back(static_cast<int>(axis.sources.size()));
  }
}

void AreaMeanLook::draw(const LookSource& source, PixelRect place, PixelRect region, const OutputImage& target) {
  const int width = source.indexed.width, height = source.indexed.height;
  if (region.empty() || width <= 0 || height <= 0) return;
  map_axis(width, place.width, columns_);
  map_axis(height, place.height, rows_);
  const std::int64_t area = std::int64_t{width} * height;  // the weights of one output pixel add up to this
  const int bytes = target.format.bytes_per_pixel();
  for (int y = region.y; y < region.y + region.height; ++y) {
    const int py = y - place.y;
    std::uint8_t* out = target.row(y) + static_cast<std::ptrdiff_t>(region.x) * bytes;
    for (int x = region.x; x < region.x + region.width; ++x, out += bytes) {
      const int px = x - place.x;
      std::int64_t red = 0, green = 0, blue = 0;
      for (int j = rows_.first[static_cast<std::size_t>(py)]; j < rows_.first[static_cast<std::size_t>(py) + 1]; ++j) {
        const std::size_t row =
            static_cast<std::size_t>(rows_.sources[static_cast<std::size_t>(j)]) * static_cast<std::size_t>(width);
        const std::int64_t weight_y = rows_.weights[static_cast<std::size_t>(j)];
        for (int i = columns_.first[static_cast<std::size_t>(px)]; i < columns_.first[static_cast<std::size_t>(px) + 1];
             ++i) {
          const Rgb8 c = source.rgb[row + static_cast<std::size_t>(columns_.sources[static_cast<std::size_t>(i)])];
          const std::int64_t weight = weight_y * columns_.weights[static_cast<std::size_t>(i)];
          red += weight * c.r;
          green += weight * c.g;
          blue += weight * c.b;
        }
      }
      const Rgb8 mean{static_cast<std::uint8_t>((red + area / 2) / area),
                      static_cast<std::uint8_t>((green + area / 2) / area),
                      static_cast<std::uint8_t>((blue + area / 2) / area)};
      store_pixel(out, pixel_value(mean, target.format), bytes);
    }
  }
}

}  // namespace outro
