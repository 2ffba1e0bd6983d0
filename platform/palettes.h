// Colour data of the VGA: 6-bit DAC entries, the default palettes and the 6-to-8-bit scaling.
#pragma once

#include <array>
#include <cstdint>

namespace outro {

// One DAC entry, each channel 0..63 as the VGA stores it.
struct Rgb6 {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

// One colour as a host shows it, each channel 0..255.
struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// A host's change of every colour shown (a look that recolours, as an amber screen would), applied
// to each frame's palette before any face reads it; none leaves the colours as the DAC gives them.
using ColourStage = Rgb8 (*)(Rgb8);

// The DAC's 6-bit value widened to 8 bits as VGA emulators and capture devices do.
constexpr std::uint8_t dac_to_8bit(std::uint8_t v6) {
  return static_cast<std::uint8_t>((v6 << 2) | (v6 >> 4));
}

constexpr Rgb8 to_rgb8(Rgb6 c) { return {dac_to_8bit(c.r), dac_to_8bit(c.g), dac_to_8bit(c.b)}; }

// The video BIOS's gray-scale summing (INT 10h AX=101Bh, and every palette load of a mode set while
// AH=12h BL=33h has it on, as the BIOS turns it on at start for a monochrome analog monitor):
// 30 % red, 59 % green and 11 % blue as 77, 151 and 28 256ths of the 6-bit values, rounded half up.
// The weights sum to 256, so the grey never passes 63.
constexpr Rgb6 summed_to_grey(Rgb6 c) {
  const auto grey = static_cast<std::uint8_t>((77 * c.r + 151 * c.g + 28 * c.b + 128) >> 8);
  return {grey, grey, grey};
}

// Loaded into the DAC by the mode 13h set.
extern const std::array<Rgb6, 256> kDefaultDacPalette;

// The 64-colour palette (rgbRGB bits) loaded into DAC entries 0..63 by the 16-colour mode sets.
constexpr Rgb6 ega_colour(int index) {
  auto channel = [index](int high_bit, int low_bit) {
    return static_cast<std::uint8_t>(42 * ((index >> high_bit) & 1) + 21 * ((index >> low_bit) & 1));
  };
  return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

// Attribute controller of the 16-colour modes: colour index 0..15 to DAC entry.
inline constexpr std::array<std::uint8_t, 16> kSixteenColourAttributeMap = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

}  // namespace outro
