// Area means over per-axis tables of covered native pixels: a position of one native pixel takes
// its colour, an edge position the rounded mean; a row of one native row that repeats is copied.
#include "pipeline/fitted_look.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

namespace outro {

RoundedDivision::RoundedDivision(std::uint32_t divisor)
    : half_(divisor / 2), shift_(kDividendBits + std::bit_width(divisor - 1)) {
  // The multiplier rounded up: m * d lies within [2^shift, 2^shift + d), and d <= 2^(shift - bits).
  multiplier_ = ((std::uint64_t{1} << shift_) + divisor - 1) / divisor;
}

void FittedLook::map_axis(int native_size, int place_size, Axis& axis) {
  if (axis.native_size == native_size && axis.place_size == place_size) return;
  axis.native_size = native_size;
  axis.place_size = place_size;
  const int common = std::gcd(native_size, place_size);
  const std::int64_t native_units = native_size / common, place_units = place_size / common;
  axis.unit = static_cast<std::uint32_t>(native_units);
  axis.two_at_most = place_size >= native_size;
  // A position covers at most native_units / place_units + 2 native pixels.
  const std::size_t places = static_cast<std::size_t>(place_size);
  axis.first.resize(places + 1);
  axis.taps.resize(places * static_cast<std::size_t>(native_units / place_units + 2));
  axis.lead.resize(places);
  std::size_t taps = 0;
  for (std::size_t out = 0; out < places; ++out) {
    axis.first[out] = static_cast<int>(taps);
    const std::int64_t begin = static_cast<std::int64_t>(out) * native_units, end = begin + native_units;
    for (std::int64_t j = begin / place_units; j * place_units < end; ++j) {
      const std::int64_t overlap = std::min((j + 1) * place_units, end) - std::max(j * place_units, begin);
      axis.taps[taps++] = {static_cast<int>(j), static_cast<std::uint32_t>(overlap)};
    }
    axis.lead[out] = axis.taps[static_cast<std::size_t>(axis.first[out])];
  }
  axis.first[places] = static_cast<int>(taps);
}

void FittedLook::draw_enlarged_blend(const std::uint8_t* upper, const std::uint8_t* lower, std::uint32_t upper_weight,
                                     int place_x0, int count, std::uint8_t* out) const {
  const int bytes = format_.bytes_per_pixel();
  const Tap* lead = columns_.lead.data() + place_x0;
  const std::uint32_t unit = columns_.unit, lower_weight = rows_.unit - upper_weight;
  for (int i = 0; i < count; ++i, out += bytes) {
    const std::uint8_t* above = upper + lead[i].index;
    const std::uint8_t* below = lower + lead[i].index;
    const std::uint32_t w = lead[i].weight;
    const bool two = w != unit;
    // The native pixels covered all of one colour (most of a picture): that colour.
    if (above[0] == below[0] && (!two || (above[1] == above[0] && below[1] == above[0]))) {
      store_pixel(out, colours_[above[0]], bytes);
      continue;
    }
    const Rgb8 a = rgb_[above[0]], c = rgb_[below[0]];
    const Rgb8 b = two ? rgb_[above[1]] : a, d = two ? rgb_[below[1]] : c;
    const std::uint32_t v = unit - w;
    const auto mean = [&](std::uint8_t Rgb8::*channel) {
      return static_cast<std::uint8_t>(by_area_unit_(upper_weight * (w * (a.*channel) + v * (b.*channel)) +
                                                     lower_weight * (w * (c.*channel) + v * (d.*channel))));
    };
    store_pixel(out, pixel_value(Rgb8{mean(&Rgb8::r), mean(&Rgb8::g), mean(&Rgb8::b)}, format_), bytes);
  }
}

void FittedLook::draw_general_row(const IndexedFrame& picture, int place_row, int place_x0, int count,
                                  std::uint8_t* out) const {
  const int bytes = format_.bytes_per_pixel();
  const int row_begin = rows_.first[static_cast<std::size_t>(place_row)];
  const int row_end = rows_.first[static_cast<std::size_t>(place_row) + 1];
  const std::size_t width = static_cast<std::size_t>(picture.width);
  const int* first = columns_.first.data();
  const Tap* taps = columns_.taps.data();
  for (int x = place_x0; x < place_x0 + count; ++x, out += bytes) {
    std::uint32_t sums[3] = {0, 0, 0};
    for (int r = row_begin; r < row_end; ++r) {
      const Tap& row = rows_.taps[static_cast<std::size_t>(r)];
      const std::uint8_t* indices = picture.pixels.data() + static_cast<std::size_t>(row.index) * width;
      for (int i = first[x]; i < first[x + 1]; ++i) {
        const Rgb8 c = rgb_[indices[taps[i].index]];
        const std::uint32_t w = row.weight * taps[i].weight;
        sums[0] += w * c.r;
        sums[1] += w * c.g;
        sums[2] += w * c.b;
      }
    }
    const Rgb8 mean{static_cast<std::uint8_t>(by_area_unit_(sums[0])),
                    static_cast<std::uint8_t>(by_area_unit_(sums[1])),
                    static_cast<std::uint8_t>(by_area_unit_(sums[2]))};
    store_pixel(out, pixel_value(mean, format_), bytes);
  }
}

void FittedLook::draw(const LookSource& source, PixelRect place, PixelRect region, const OutputImage& target) {
  const IndexedFrame& picture = source.indexed;
  if (region.empty() || picture.width <= 0 || picture.height <= 0) return;
  if (columns_.native_size != picture.width || columns_.place_size != place.width ||
      rows_.native_size != picture.height || rows_.place_size != place.height) {
    map_axis(picture.width, place.width, columns_);
    map_axis(picture.height, place.height, rows_);
    by_area_unit_ = RoundedDivision(columns_.unit * rows_.unit);
  }
  colours_.take(picture.palette, target.format);
  format_ = target.format;
  rgb_.fill(Rgb8{});
  std::copy_n(picture.palette.begin(), std::min<std::size_t>(picture.palette.size(), rgb_.size()), rgb_.begin());

  const int bytes = target.format.bytes_per_pixel();
  const std::size_t row_bytes = static_cast<std::size_t>(region.width) * static_cast<std::size_t>(bytes);
  const int x0 = region.x - place.x;
  // Enlarging: two native pixels at most a position on each axis.
  const bool enlarged = columns_.two_at_most && rows_.two_at_most;
  const std::uint8_t* previous = nullptr;
  int previous_native = -1;  // the native row of the row above when it showed one alone
  for (int y = region.y; y < region.y + region.height; ++y) {
    std::uint8_t* out = target.row(y) + static_cast<std::ptrdiff_t>(region.x) * bytes;
    const std::size_t py = static_cast<std::size_t>(y - place.y);
    const int begin = rows_.first[py], end = rows_.first[py + 1];
    if (end - begin == 1) {
      const int native = rows_.taps[static_cast<std::size_t>(begin)].index;
      if (native == previous_native) {
        std::memcpy(out, previous, row_bytes);
      } else if (enlarged) {
        const std::uint8_t* indices =
            picture.pixels.data() + static_cast<std::size_t>(native) * static_cast<std::size_t>(picture.width);
        draw_enlarged_blend(indices, indices, rows_.unit, x0, region.width, out);
      } else {
        draw_general_row(picture, static_cast<int>(py), x0, region.width, out);
      }
      previous_native = native;
      previous = out;
      continue;
    }
    previous_native = -1;
    if (enlarged) {
      const int upper = rows_.lead[py].index;
      const std::uint8_t* upper_row =
          picture.pixels.data() + static_cast<std::size_t>(upper) * static_cast<std::size_t>(picture.width);
      const std::size_t width = static_cast<std::size_t>(picture.width);
      // Two native rows alike (black lines, a text row's blank dots): the row of one of them.
      if (std::memcmp(upper_row, upper_row + width, width) == 0) {
        draw_enlarged_blend(upper_row, upper_row, rows_.unit, x0, region.width, out);
        continue;
      }
      draw_enlarged_blend(upper_row, upper_row + width, rows_.lead[py].weight, x0, region.width, out);
      continue;
    }
    draw_general_row(picture, static_cast<int>(py), x0, region.width, out);
  }
}

}  // namespace outro
