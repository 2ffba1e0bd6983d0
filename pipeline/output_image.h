// Where the pipeline writes: a rectangle type, the output pixel formats and a target image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace outro {

// A rectangle of output pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

enum class PixelLayout {
  indexed8,  // one byte per pixel: the picture's palette index (the sharp looks where nothing blends)
  rgb24,     // three bytes per pixel: R, G, B
  packed32,  // one 32-bit word per pixel: the channels at the format's shifts, `fill` in the other bits
};

struct PixelFormat {
  PixelLayout layout = PixelLayout::rgb24;
  int red_shift = 0, green_shift = 8, blue_shift = 16;  // packed32 only
  std::uint32_t fill = 0;                               // packed32 only: alpha or padding bits
  int bytes_per_pixel() const { return layout == PixelLayout::indexed8 ? 1 : layout == PixelLayout::rgb24 ? 3 : 4; }
  friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

inline constexpr PixelFormat kIndexed8{PixelLayout::indexed8};
inline constexpr PixelFormat kRgb24{PixelLayout::rgb24};
// Bytes R, G, B, A = 255 in memory (little-endian words).
inline constexpr PixelFormat kRgba32{PixelLayout::packed32, 0, 8, 16, 0xFF000000u};

// An image the pipeline writes into: width x height pixels of `format`, rows `pitch_bytes` apart.
struct OutputImage {
  std::uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  std::ptrdiff_t pitch_bytes = 0;
  PixelFormat format;
  std::uint8_t* row(int y) const { return pixels + y * pitch_bytes; }
};

}  // namespace outro
