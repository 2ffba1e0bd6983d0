// Reads a 640x480 screen back as characters when it holds nothing but glyphs of the font, each in
// one colour on colour 0 in its own 8x16 cell (the credits): such a screen is text to a reader.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "frontends/terminal/character_grid.h"
#include "platform/video_decoding.h"

namespace outro {

class GlyphReader {
 public:
  GlyphReader();

  // The frame (640x480, indexed) as an 80x30 grid when every cell is empty or exactly one glyph in
  // one colour on colour 0; nothing otherwise.
  std::optional<CharacterGrid> read(const IndexedFrame& frame) const;

 private:
  using Pattern = std::array<std::uint8_t, 16>;  // one byte per dot row, bit 7 the leftmost dot
  std::map<Pattern, std::uint8_t> codes_;        // the first code of each distinct glyph
};

}  // namespace outro
