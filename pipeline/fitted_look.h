// The default look: the picture filling its place sharp, each output pixel the exact area mean of
// the native pixels it covers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pipeline/palette_expansion.h"
#include "pipeline/picture_look.h"

namespace outro {

// floor((n + d / 2) / d) for every n + d / 2 below 2^kDividendBits, by one multiplication and a
// shift (Granlund and Montgomery's reciprocal with a multiplier of kDividendBits + 1 bits).
class RoundedDivision {
 public:
  static constexpr int kDividendBits = 28;
  RoundedDivision() = default;
  explicit RoundedDivision(std::uint32_t divisor);
  std::uint32_t operator()(std::uint32_t n) const {
    return static_cast<std::uint32_t>((std::uint64_t{n + half_} * multiplier_) >> shift_);
  }

 private:
  std::uint32_t half_ = 0;
  std::uint64_t multiplier_ = 1;
  int shift_ = 0;
};

// Output position i of a place P positions long covers [i * N, (i + 1) * N) of a picture N pixels
// long on a scale where a native pixel is P units (both over their greatest common divisor); each
// native pixel weighs the part of it that lies inside, so a position's weights add up to N and its
// colour is their mean, rounded to the nearest value, per channel, for rows and columns together.
// Enlarging, a position covers one native pixel or the edge of two: every native pixel keeps the
// same width, give or take one blended pixel at each edge; at whole multiples it is the nearest
// look's picture, byte for byte. Integer arithmetic throughout: the same bytes on every platform.
// Writes RGB or 32-bit pixels; palette indices only at whole multiples (where nothing blends).
class FittedLook final : public PictureLook {
 public:
  bool reads_rgb() const override { return false; }
  int reach_px(const LookSource&, PixelRect) const override { return 0; }
  void draw(const LookSource& source, PixelRect place, PixelRect region, const OutputImage& target) override;

  // Whether a picture of width x height fills `place` by whole multiples on both axes: then every
  // output pixel is one native pixel's colour.
  static bool by_whole_multiples(int width, int height, PixelRect place) {
    return width > 0 && height > 0 && place.width % width == 0 && place.height % height == 0;
  }

 private:
  // A native pixel a position covers and its weight.
  struct Tap {
    int index = 0;
    std::uint32_t weight = 0;
  };
  struct Axis {
    int native_size = 0, place_size = 0;
    std::uint32_t unit = 0;    // the weights of one position add up to this
    bool two_at_most = false;  // enlarging: no position covers more than two native pixels
    std::vector<int> first;    // per place position and one past: its first entry in `taps`
    std::vector<Tap> taps;     // the native pixels covered, in order
    std::vector<Tap> lead;     // per place position, its first tap (the next weighs the rest of `unit`)
  };
  static void map_axis(int native_size, int place_size, Axis& axis);
  // Any row: each position the mean of every native pixel it covers.
  void draw_general_row(const IndexedFrame& picture, int place_row, int place_x0, int count, std::uint8_t* out) const;
  // Enlarging: a row blending two native rows, `upper` weighing `upper_weight` of rows_.unit (all of
  // it for a row of one native row).
  void draw_enlarged_blend(const std::uint8_t* upper, const std::uint8_t* lower, std::uint32_t upper_weight,
                           int place_x0, int count, std::uint8_t* out) const;

  Axis columns_, rows_;
  RoundedDivision by_area_unit_;
  PaletteExpansion colours_;   // each index as a pixel of the target's format
  std::array<Rgb8, 256> rgb_;  // and as sRGB, for the means
  PixelFormat format_;
};

}  // namespace outro
