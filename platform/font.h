// The 8x16 code page 437 glyphs of the VGA's character generator, embedded at build time.
#pragma once

#include <array>
#include <cstdint>

namespace outro {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// 256 glyphs of 16 rows each; bit 7 of a row byte is the leftmost dot.
extern const std::array<std::uint8_t, 256 * kGlyphHeight> kFont8x16;

inline std::uint8_t glyph_row(std::uint8_t code, int row) { return kFont8x16[code * kGlyphHeight + row]; }

}  // namespace outro
