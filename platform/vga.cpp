// Mode sets and the BIOS character and scroll services of the emulated VGA.
#include "platform/vga.h"

#include <algorithm>
#include <cstring>

#include "platform/font.h"

namespace outro {

Vga::Vga(bool supports_640x480, MonitorKind monitor) : supports_640x480_(supports_640x480), monitor_(monitor) {
  set_mode(BiosMode::text80x25);
}

void Vga::set_mode(BiosMode mode) {
  mode_ = mode;
  text_.fill(TextCell{' ', 0x07});
  planar_.fill(0);
  linear_.fill(0);
  dac_ = kDefaultDacPalette;
  if (mode == BiosMode::linear320x200) {
    for (int i = 0; i < 16; ++i) attribute_map_[i] = static_cast<std::uint8_t>(i);
  } else {
    for (int i = 0; i < 64; ++i) dac_[i] = ega_colour(i);
    attribute_map_ = kSixteenColourAttributeMap;
  }
  if (monitor_ == MonitorKind::mono) std::transform(dac_.begin(), dac_.end(), dac_.begin(), summed_to_grey);
  cursor_shape_ = CursorShape{};
  cursor_ = CursorPosition{};
}

Rgb6 Vga::colour_of(std::uint8_t index) const {
  if (mode_ == BiosMode::linear320x200) return dac_[index];
  return dac_[attribute_map_[index & 15]];
}

void Vga::write_glyph_planar(int row, int column, std::uint8_t code, std::uint8_t colour) {
  std::uint8_t* top_left = planar_.data() + row * kGlyphHeight * kPlanarWidth + column * kGlyphWidth;
  for (int dy = 0; dy < kGlyphHeight; ++dy) {
    const std::uint8_t bits = glyph_row(code, dy);
    std::uint8_t* dots = top_left + dy * kPlanarWidth;
    for (int dx = 0; dx < kGlyphWidth; ++dx) dots[dx] = (bits & (0x80 >> dx)) ? colour : 0;
  }
}

void Vga::scroll_text_up(int rows, std::uint8_t fill_attribute) {
  std::copy(text_.begin() + kTextColumns, text_.begin() + rows * kTextColumns, text_.begin());
  std::fill(text_.begin() + (rows - 1) * kTextColumns, text_.begin() + rows * kTextColumns,
            TextCell{' ', fill_attribute});
}

void Vga::scroll_planar_up() {
  constexpr int kRowBytes = kGlyphHeight * kPlanarWidth;
  std::memmove(planar_.data(), planar_.data() + kRowBytes, planar_.size() - kRowBytes);
  std::fill(planar_.end() - kRowBytes, planar_.end(), std::uint8_t{0});
}

}  // namespace outro
