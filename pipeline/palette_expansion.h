// The one palette expansion: palette indices to colours in an output pixel format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "pipeline/output_image.h"
#include "platform/palettes.h"

namespace outro {

// A colour as a pixel of `format`: the packed32 word, or R | G << 8 | B << 16 for rgb24.
constexpr std::uint32_t pixel_value(Rgb8 c, const PixelFormat& format) {
  if (format.layout == PixelLayout::packed32) {
    return format.fill | std::uint32_t{c.r} << format.red_shift | std::uint32_t{c.g} << format.green_shift |
           std::uint32_t{c.b} << format.blue_shift;
  }
  return std::uint32_t{c.r} | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16;
}

// Every palette entry as a pixel of one format (indexed8: the index itself).
class PaletteExpansion {
 public:
  // Takes `palette` in `format`; costs nothing when both are those already taken.
  void take(std::span<const Rgb8> palette, const PixelFormat& format);
  const PixelFormat& format() const { return format_; }
  std::uint32_t operator[](std::uint8_t index) const { return values_[index]; }

  // Writes `count` pixels of `format()`, pixel i the colour of indices[i].
  void expand(const std::uint8_t* indices, std::size_t count, std::uint8_t* out) const;

 private:
  std::array<Rgb8, 256> palette_{};
  std::size_t colours_ = 0;
  PixelFormat format_;
  bool taken_ = false;
  std::array<std::uint32_t, 256> values_{};
};

// Writes one pixel value of a format of `bytes` bytes per pixel.
inline void store_pixel(std::uint8_t* out, std::uint32_t value, int bytes) {
  switch (bytes) {
    case 1: *out = static_cast<std::uint8_t>(value); break;
    case 3:
      out[0] = static_cast<std::uint8_t>(value);
      out[1] = static_cast<std::uint8_t>(value >> 8);
      out[2] = static_cast<std::uint8_t>(value >> 16);
      break;
    default: std::memcpy(out, &value, 4); break;
  }
}

}  // namespace outro
