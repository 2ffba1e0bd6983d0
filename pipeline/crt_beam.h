// Where the monitor look takes each output pixel's light from: each scanline's light over the
// output rows, and the native columns' light over the output columns.
#pragma once

#include <cstdint>
#include <vector>

namespace outro {

// A scanline's light across its height, in scanline heights u from its centre, is two parts:
// - the glow: 1 for |u| <= 1/4, falling smoothly (a smoothstep) to 0 at |u| = 3/4, so that the
//   glows of neighbouring lines overlap and add up to exactly 1 everywhere;
// - the core: a bump of unit area at the centre, (15/16)(1 - (u/h)^2)^2 / h for |u| < h, with
//   h = 1/2 - 1/rows_per_scanline (a delta at 2 rows a line and below). No output row that
//   crosses the edge between two lines reaches it, so on a flat field every line sends exactly its
//   own light into the output rows it covers: no line is brighter than another at any size.
// Faint light puts up to kFaintCore of itself into the core, and white kWhiteCore at most, less
// where one output row would catch so much of the core that a line's brightest row would need to
// be more than twice its mean (faint) or brighter than white (white, which keeps at least
// kWhiteLight of its light): so no flat field is ever clipped, and brighter light never gives less.
inline constexpr double kFaintCore = 0.6;
inline constexpr double kWhiteCore = 1.0;
inline constexpr double kWhiteLight = 0.92;

// How much of the core the look shows at `rows_per_scanline` output rows a scanline: all from 2
// rows on; below, it fades as ((rows - 1.5) / 0.5)^4 (at fewer rows a core would fall on the
// edges between lines, and lines would differ), none from 1.5 rows down, where only the glow is
// left.
double core_strength(double rows_per_scanline);

// Where scanline centres lie: at output row centres when the output has a whole number of rows a
// scanline, so that at 2 rows a line one row shows the line's centre and the other the gap. Odd
// multiples need no shift, even ones half an output row: this gives the shift (0 or 1/2), in
// output rows, by which the scanlines sit above the sharp picture's rows.
double scanline_shift(double rows_per_scanline);

// One native row's share of an output row's light E: dark * E + bright_extra * E^2, both in units
// of 1/8192. Linear in E with the faint beam's profile, at E = 1 white's.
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
  BeamRows(int output_rows, int scanlines, int native_rows);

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

// The beam's softening across columns: half a native column, but never so much that an output
// column would need a third native column where two could do (none at one output column a native
// one or fewer).
double column_spread(int output_columns, int native_columns);

}  // namespace outro
