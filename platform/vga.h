// The emulated VGA adapter: mode in force, video memory in each mode's native layout, palettes, cursor.
#pragma once

#include <array>
#include <cstdint>

#include "platform/palettes.h"

namespace outro {

// Video BIOS mode numbers the show uses.
enum class BiosMode : std::uint8_t { text80x25 = 0x03, planar640x480 = 0x12, linear320x200 = 0x13 };

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kPlanarWidth = 640;
inline constexpr int kPlanarHeight = 480;
inline constexpr int kLinearWidth = 320;
inline constexpr int kLinearHeight = 200;
inline constexpr int kLinearWindowBytes = 65536;                        // segment A000h
inline constexpr int kLinearVisibleBytes = kLinearWidth * kLinearHeight;  // 64,000

// The monitor attached to the adapter: a colour one, or a monochrome analog one, for which the BIOS
// sums every palette it loads to grey.
enum class MonitorKind : std::uint8_t { colour, mono };

struct TextCell {
  std::uint8_t code = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const TextCell&, const TextCell&) = default;
};

// CRT cursor scan lines; bit 5 of the start register turns the cursor off, as on the VGA.
struct CursorShape {
  std::uint8_t start = 13;
  std::uint8_t end = 14;
  static constexpr std::uint8_t kHiddenBit = 0x20;
  bool visible() const { return (start & kHiddenBit) == 0; }
  friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

struct CursorPosition {
  int row = 0;  // 0-based, as the BIOS keeps it
  int column = 0;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// Video memory is kept apart per mode (text cells, one 4-bit index per 640x480 pixel, the 64 KiB
// mode-13h window); a mode set clears all of it, so a store into a mode not in force is never seen.
class Vga {
 public:
  using TextMemory = std::array<TextCell, kTextColumns * kTextRows>;
  using PlanarMemory = std::array<std::uint8_t, kPlanarWidth * kPlanarHeight>;
  using LinearWindow = std::array<std::uint8_t, kLinearWindowBytes>;

  explicit Vga(bool supports_640x480 = true, MonitorKind monitor = MonitorKind::colour);

  // Video BIOS set mode with clearing: clears video memory, loads the mode's default palette
  // (summed to grey for a mono monitor) and the default cursor shape, puts the cursor at the top left.
  void set_mode(BiosMode mode);
  BiosMode mode() const { return mode_; }
  bool supports(BiosMode mode) const { return mode != BiosMode::planar640x480 || supports_640x480_; }

  TextMemory& text() { return text_; }
  const TextMemory& text() const { return text_; }
  TextCell& cell(int row, int column) { return text_[row * kTextColumns + column]; }
  const TextCell& cell(int row, int column) const { return text_[row * kTextColumns + column]; }

  PlanarMemory& planar() { return planar_; }
  const PlanarMemory& planar() const { return planar_; }

  LinearWindow& linear() { return linear_; }
  const LinearWindow& linear() const { return linear_; }

  // The colour a pixel index of the mode in force shows: through the attribute controller in the
  // 16-colour modes, directly in mode 13h.
  Rgb6 colour_of(std::uint8_t index) const;
  std::array<Rgb6, 256>& dac() { return dac_; }
  const std::array<Rgb6, 256>& dac() const { return dac_; }

  CursorShape cursor_shape() const { return cursor_shape_; }
  void set_cursor_shape(CursorShape shape) { cursor_shape_ = shape; }
  CursorPosition cursor() const { return cursor_; }
  void set_cursor(CursorPosition position) { cursor_ = position; }

  // Video BIOS write character in the 16-colour graphics mode: the whole 8x16 cell at the 0-based
  // text position is overwritten, glyph dots in `colour`, the others in colour 0.
  void write_glyph_planar(int row, int column, std::uint8_t code, std::uint8_t colour);
  // Video BIOS scroll up by one text row over the whole text grid; the new row is blank.
  void scroll_text_up(int rows, std::uint8_t fill_attribute);
  void scroll_planar_up();

 private:
  bool supports_640x480_;
  MonitorKind monitor_;
  BiosMode mode_ = BiosMode::text80x25;
  TextMemory text_{};
  PlanarMemory planar_{};
  LinearWindow linear_{};
  std::array<Rgb6, 256> dac_{};
  std::array<std::uint8_t, 16> attribute_map_{};
  CursorShape cursor_shape_{};
  CursorPosition cursor_{};
};

}  // namespace outro
