// Palette tables per output format and the expansion of rows of indices through them.
#include "pipeline/palette_expansion.h"

#include <algorithm>
#include <cstring>

namespace outro {

void PaletteExpansion::take(std::span<const Rgb8> palette, const PixelFormat& format) {
  const std::size_t colours = std::min(palette.size(), palette_.size());
  if (taken_ && format == format_ && colours == colours_ &&
      std::equal(palette.begin(), palette.begin() + colours, palette_.begin()))
    return;
  std::copy_n(palette.begin(), colours, palette_.begin());
  colours_ = colours;
  format_ = format;
  taken_ = true;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    values_[i] = format.layout == PixelLayout::indexed8 ? static_cast<std::uint32_t>(i)
                 : i < colours                          ? pixel_value(palette_[i], format)
                                                        : pixel_value(Rgb8{}, format);
  }
}

void PaletteExpansion::expand(const std::uint8_t* indices, std::size_t count, std::uint8_t* out) const {
  switch (format_.layout) {
    case PixelLayout::indexed8: std::memcpy(out, indices, count); break;
    case PixelLayout::rgb24:
      for (std::size_t i = 0; i < count; ++i) store_pixel(out + 3 * i, values_[indices[i]], 3);
      break;
    case PixelLayout::packed32:
      for (std::size_t i = 0; i < count; ++i) std::memcpy(out + 4 * i, &values_[indices[i]], 4);
      break;
  }
}

}  // namespace outro
