// The taps of the beam's rows and columns: profiles integrated over each output pixel, rounded so
// that the weights of a row or column add up to their exact rounded sum.
#include "pipeline/crt_beam.h"

#include <algorithm>
#include <cmath>

namespace outro {

namespace {

// The share of a box [0, 1), softened by a box `soft` wide, that lies below u.
double soft_box_below(double u, double soft) {
  if (soft <= 0) return std::clamp(u, 0.0, 1.0);
  auto ramp = [](double v) { return v <= 0 ? 0 : v < 1 ? v * v / 2 : v - 0.5; };  // integral of clamp(v, 0, 1)
  return (ramp(u + soft / 2) - ramp(u - soft / 2)) / soft;
}

// Rounds a running sum of weights so that the rounded weights add up to the rounded sum.
class RunningRound {
 public:
  explicit RunningRound(int one) : one_(one) {}
  int next(double weight) {
    sum_ += weight;
    const int rounded = static_cast<int>(std::floor(sum_ * one_ + 0.5));
    const int step = rounded - last_;
    last_ = rounded;
    return step;
  }

 private:
  int one_;
  double sum_ = 0;
  int last_ = 0;
};

}  // namespace

double beam_share(double rows_per_scanline) {
  if (rows_per_scanline < 2) return 0;
  return std::min(1.0, 0.3 + 0.7 * (rows_per_scanline - 2));
}

double column_spread(double beam_share, int output_columns, int native_columns) {
  const double column_width = static_cast<double>(native_columns) / output_columns;
  return std::min(0.5 * beam_share, std::max(0.0, 1 - column_width));
}

BeamRows::BeamRows(int output_rows, int scanlines, int native_rows, const NormalDistribution& normal) {
  const double rows_per_scanline = static_cast<double>(output_rows) / scanlines;
  const double share = beam_share(rows_per_scanline);
  const double reach = share > 0 ? kBeamReach : 0.5;
  start_.reserve(output_rows + 1);
  for (int y = 0; y < output_rows; ++y) {
    // The row in scanline heights, and each scanline's light over it.
    const double top = static_cast<double>(y) * scanlines / output_rows;
    const double bottom = static_cast<double>(y + 1) * scanlines / output_rows;
    const int first = std::max(0, static_cast<int>(std::floor(top - reach)));
    const int last = std::min(scanlines - 1, static_cast<int>(std::ceil(bottom + reach)));
    RunningRound dark_round(kOne), bright_round(kOne);
    const std::size_t row_start = taps_.size();
    const int floor_q = static_cast<int>(kBeamFloor * kOne + 0.5);
    for (int s = first; s <= last; ++s) {
      const double centre = s + 0.5;
      const double box = soft_box_below(bottom - s, 0) - soft_box_below(top - s, 0);
      auto beam = [&](double sigma) {
        return normal.below((bottom - centre) / sigma) - normal.below((top - centre) / sigma);
      };
      const double dark = rows_per_scanline * ((1 - share) * box + share * kBeamGain * beam(kDarkBeamSigma));
      double bright = rows_per_scanline * ((1 - share) * box + share * kBeamGain * beam(kBrightBeamSigma));
      bright = std::max(bright, dark / 2);  // light never falls as the picture brightens
      const int dark_q = dark_round.next(dark);
      const int bright_q = bright_round.next(bright);
      const int row = static_cast<int>(static_cast<long long>(s) * native_rows / scanlines);
      if (dark_q <= floor_q && bright_q <= floor_q) continue;
      if (taps_.size() > row_start && taps_.back().row == row) {
        taps_.back().dark = static_cast<std::int16_t>(taps_.back().dark + dark_q);
        taps_.back().bright_extra = static_cast<std::int16_t>(taps_.back().bright_extra + bright_q - dark_q);
      } else {
        taps_.push_back({row, static_cast<std::int16_t>(dark_q), static_cast<std::int16_t>(bright_q - dark_q)});
      }
    }
    start_.push_back(static_cast<int>(taps_.size()));
    most_taps_ = std::max(most_taps_, static_cast<int>(taps_.size() - row_start));
  }
}

ColumnTaps::ColumnTaps(int output_columns, int native_columns, double spread) : first_(output_columns) {
  const double column_width = static_cast<double>(native_columns) / output_columns;
  // Each column's native columns and weights as pairs in one list, then packed by column.
  std::vector<int> found;
  std::vector<int> start(static_cast<std::size_t>(output_columns) + 1, 0);
  for (int x = 0; x < output_columns; ++x) {
    const double left = static_cast<double>(x) * native_columns / output_columns;
    const double right = static_cast<double>(x + 1) * native_columns / output_columns;
    const int first = std::max(0, static_cast<int>(std::floor(left - spread / 2)));
    const int last = std::min(native_columns - 1, static_cast<int>(std::ceil(right + spread / 2)));
    RunningRound round(kOne);
    for (int j = first; j <= last; ++j) {
      const double share = (soft_box_below(right - j, spread) - soft_box_below(left - j, spread)) / column_width;
      const int weight = round.next(share);
      if (weight == 0) continue;
      found.push_back(j);
      found.push_back(weight);
    }
    start[x + 1] = static_cast<int>(found.size() / 2);
    taps_ = std::max(taps_, start[x + 1] - start[x]);
  }
  taps_ = std::min(std::max(taps_, 1), native_columns);
  weights_.assign(static_cast<std::size_t>(output_columns) * taps_, 0);
  for (int x = 0; x < output_columns; ++x) {
    const int first_used = start[x] < start[x + 1] ? found[2 * start[x]] : 0;
    first_[x] = std::clamp(first_used, 0, native_columns - taps_);
    for (int t = start[x]; t < start[x + 1]; ++t) {
      weights_[static_cast<std::size_t>(x) * taps_ + (found[2 * t] - first_[x])] = found[2 * t + 1];
    }
  }
}

}  // namespace outro
