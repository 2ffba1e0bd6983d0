// Cell-by-cell matching of a 640x480 frame against the 8x16 font.
#include "frontends/terminal/glyph_screen.h"

#include "platform/font.h"

namespace outro {

namespace {

constexpr int kColumns = 640 / kGlyphWidth;
constexpr int kRows = 480 / kGlyphHeight;

}  // namespace

GlyphReader::GlyphReader() {
  // Printable ASCII first, so that a shape the font has twice reads as the plain character.
  auto add = [&](int code) {
    Pattern pattern;
    for (int row = 0; row < kGlyphHeight; ++row) pattern[row] = glyph_row(static_cast<std::uint8_t>(code), row);
    // emplace leaves an existing entry alone, which is why the order of the two passes decides the
    // code of a shared shape.
    codes_.emplace(pattern, static_cast<std::uint8_t>(code));
  };
  for (int code = 0x20; code < 0x7F; ++code) add(code);
  for (int code = 0; code < 256; ++code) add(code);
}

std::optional<CharacterGrid> GlyphReader::read(const IndexedFrame& frame) const {
  if (frame.width != 640 || frame.height != 480 || frame.palette.empty()) return std::nullopt;
  CharacterGrid grid{kColumns, kRows, {}};
  grid.cells.reserve(kColumns * kRows);
  const Rgb8 background = frame.palette[0];
  for (int cell_row = 0; cell_row < kRows; ++cell_row) {
    for (int cell_column = 0; cell_column < kColumns; ++cell_column) {
      Pattern pattern{};
      // 0 also means that no dot has been seen yet, which works because dots of colour 0 are
      // skipped below.
      std::uint8_t colour = 0;
      for (int y = 0; y < kGlyphHeight; ++y) {
        const std::uint8_t* dots = &frame.pixels[static_cast<std::size_t>((cell_row * kGlyphHeight + y) * frame.width +
                                                                          cell_column * kGlyphWidth)];
        std::uint8_t bits = 0;
        for (int x = 0; x < kGlyphWidth; ++x) {
          const std::uint8_t dot = dots[x];
          if (dot == 0) continue;
          if (colour != 0 && dot != colour) return std::nullopt;  // two colours in one cell
          colour = dot;
          // The leftmost dot goes to bit 7, the order the patterns from glyph_row are matched in:
          // dots at x 0 and 7 give 0x81.
          bits |= static_cast<std::uint8_t>(0x80 >> x);
        }
        pattern[y] = bits;
      }
      // A cell without dots stays a space and needs no lookup; its foreground is set to the
      // background, so that empty cells compare equal.
      CharacterCell cell{' ', background, background};
      if (colour != 0) {
        const auto found = codes_.find(pattern);
        // One unknown shape rejects the whole frame, so the caller gets either a complete grid or
        // nothing and can treat the screen as a picture.
        if (found == codes_.end()) return std::nullopt;
        cell.code = found->second;
        cell.foreground = frame.palette[colour];
      }
      grid.cells.push_back(cell);
    }
  }
  return grid;
}

}  // namespace outro
