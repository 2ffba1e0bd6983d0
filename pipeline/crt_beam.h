// Where the monitor look takes each output pixel's light from: the beam's vertical profile over the
// scanlines, integrated over each output row, and the horizontal spread over native columns.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/crt_functions.h"

namespace outro {

// The beam across a scanline, in scanline heights: a Gaussian whose width grows with brightness,
// from kDarkBeamSigma for faint light to kBrightBeamSigma for white, with kBeamGain more light
// than the sharp picture (the peaks of white clip, so white stays white). Light beyond kBeamReach
// of a scanline's centre is dropped.
inline constexpr double kDarkBeamSigma = 0.20;
inline constexpr double kBrightBeamSigma = 0.36;
inline constexpr double kBeamGain = 1.05;
inline constexpr double kBeamReach = 1.5;
// A scanline whose share of an output row's light stays within this for faint and bright light
// alike (the far tails of the beam) gives the row no light.
inline constexpr double kBeamFloor = 16.0 / 8192;

// How much of the beam profile the look uses at `rows_per_scanline` output rows per scanline; the
// rest is the sharp scanline (a box of one scanline's height). Below 2 rows a scanline cannot show
// and the picture is the sharp one; at 2 rows a light 0.3; from 3 rows the whole beam.
double beam_share(double rows_per_scanline);

// One native row's share of an output row's light E: dark * E + bright_extra * E^2, both in units
// of 1/8192. Linear in E with the faint beam's profile, at E = 1 the bright beam's.
struct BeamTap {
  int row = 0;  // native row
  std::int16_t dark = 0;
  std::int16_t bright_extra = 0;
};

// The beam taps of every output row, built once per output height.
class BeamRows {
 public:
  static constexpr int kOne = 1 << 13;

  BeamRows() = default;
  // `scanlines` lines drawn from `native_rows` rows (each row scanlines / native_rows times).
  BeamRows(int output_rows, int scanlines, int native_rows, const NormalDistribution& normal);

  int output_rows() const { return static_cast<int>(start_.size()) - 1; }
  const BeamTap* taps(int y) const { return taps_.data() + start_[y]; }
  int tap_count(int y) const { return start_[y + 1] - start_[y]; }
  // The most taps of any row.
  int most_taps() const { return most_taps_; }

 private:
  std::vector<BeamTap> taps_;
  std::vector<int> start_{0};  // taps of row y: [start_[y], start_[y + 1])
  int most_taps_ = 0;
};

// The native columns each output column blends, in units of 1/32768 summing to 32768 inside the
// picture: the native pixels as boxes, softened by a box of `spread` native columns, averaged over
// the output column. The same number of taps for every column (zero weights pad), first + taps
// within the picture.
class ColumnTaps {
 public:
  static constexpr int kOne = 1 << 15;

  ColumnTaps() = default;
  ColumnTaps(int output_columns, int native_columns, double spread);

  int output_columns() const { return static_cast<int>(first_.size()); }
  int taps() const { return taps_; }
  int first(int x) const { return first_[x]; }
  const std::int32_t* weights(int x) const { return weights_.data() + static_cast<std::size_t>(x) * taps_; }

 private:
  int taps_ = 0;
  std::vector<int> first_;
  std::vector<std::int32_t> weights_;
};

// The softening across columns for a beam share: half a native column with the whole beam, but
// never so much that an output column would need a third native column where two could do.
double column_spread(double beam_share, int output_columns, int native_columns);

}  // namespace outro
