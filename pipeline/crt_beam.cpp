// The taps of the beam's rows and columns: profiles integrated exactly over each output pixel,
// rounded so that the weights of a row or column add up to their exact rounded sum.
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

// The glow's integral from -infinity to u (scanline heights from the line's centre): 1 in all.
double glow_below(double u) {
  const double v = std::abs(u);
  double half;  // the integral from 0 to v
  if (v <= 0.25) {
    half = v;
  } else if (v < 0.75) {
    // 1/4, then the smoothstep s(t) = 3t^2 - 2t^3 at t = 2 (3/4 - u), whose integral is t^3 - t^4 / 2.
    const double t = 1.5 - 2 * v;
    half = 0.25 + (0.5 - (t * t * t - t * t * t * t / 2)) / 2;
  } else {
    half = 0.5;
  }
  return u < 0 ? 0.5 - half : 0.5 + half;
}

// The core's integral from -infinity to u for half-width h: the biweight bump, or a step at 0.
double core_below(double u, double h) {
  if (h <= 0) return u < 0 ? 0 : 1;
  const double v = std::clamp(u / h, -1.0, 1.0), v2 = v * v;
  return 0.5 + 15.0 / 16 * v * (1 - 2 * v2 / 3 + v2 * v2 / 5);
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

// One scanline's glow and core over one output row, in the row's share of the line's light
// (rows_per_scanline times the integrals).
struct LineOverRow {
  int line = 0;
  double glow = 0, core = 0;
};

}  // namespace

double core_strength(double rows_per_scanline) {
  if (rows_per_scanline >= 2) return 1;
  if (rows_per_scanline <= 1.5) return 0;
  const double t = (rows_per_scanline - 1.5) / 0.5, t2 = t * t;
  return t2 * t2;
}

double scanline_shift(double rows_per_scanline) {
  return static_cast<long long>(std::floor(rows_per_scanline + 0.5)) % 2 == 0 ? 0.5 : 0;
}

double column_spread(int output_columns, int native_columns) {
  const double column_width = static_cast<double>(native_columns) / output_columns;
  return std::min(0.5, std::max(0.0, 1 - column_width));
}

BeamRows::BeamRows(int output_rows, int scanlines, int native_rows) {
  const double rows_per_scanline = static_cast<double>(output_rows) / scanlines;
  const double shift = scanline_shift(rows_per_scanline);
  const double core_half_width = std::max(0.0, 0.5 - 1 / rows_per_scanline);
  // Every line over every row it reaches, in scanline heights from line 0's centre.
  std::vector<LineOverRow> parts;
  std::vector<int> part_start{0};
  double most_core = 0;  // the most of the cores' light that one row catches
  for (int y = 0; y < output_rows; ++y) {
    const double top = (y + shift) / rows_per_scanline - 0.5;
    const double bottom = (y + 1 + shift) / rows_per_scanline - 0.5;
    const int first = std::max(0, static_cast<int>(std::floor(top - 0.75)));
    const int last = std::min(scanlines - 1, static_cast<int>(std::ceil(bottom + 0.75)));
    double core_sum = 0;
    for (int s = first; s <= last; ++s) {
      const double glow = rows_per_scanline * (glow_below(bottom - s) - glow_below(top - s));
      const double core =
          rows_per_scanline * (core_below(bottom - s, core_half_width) - core_below(top - s, core_half_width));
      if (glow <= 0 && core <= 0) continue;
      parts.push_back({s, glow, core});
      core_sum += core;
    }
    part_start.push_back(static_cast<int>(parts.size()));
    most_core = std::max(most_core, core_sum);
  }
  // The cores' shares of faint light and of white, and white's gain, so that a flat field's
  // brightest row is at most twice its mean when faint and at most white when white.
  const double strength = core_strength(rows_per_scanline);
  const double above = most_core - 1;  // how far the brightest row's core lies above the mean
  const double faint_core = strength * (above > 0 ? std::min(kFaintCore, 1 / above) : kFaintCore);
  const double white_core = strength * (above > 0 ? std::min(kWhiteCore, (1 / kWhiteLight - 1) / above) : kWhiteCore);
  const double white_gain = 1 / (1 + white_core * std::max(above, 0.0));

  start_.reserve(static_cast<std::size_t>(output_rows) + 1);
  for (int y = 0; y < output_rows; ++y) {
    RunningRound dark_round(kOne), bright_round(kOne);
    const std::size_t row_start = taps_.size();
    for (int p = part_start[y]; p < part_start[y + 1]; ++p) {
      const LineOverRow& part = parts[static_cast<std::size_t>(p)];
      const double dark = (1 - faint_core) * part.glow + faint_core * part.core;
      double bright = white_gain * ((1 - white_core) * part.glow + white_core * part.core);
      bright = std::max(bright, dark / 2);  // light never falls as the picture brightens
      const int dark_q = dark_round.next(dark);
      const int bright_q = bright_round.next(bright);
      const int row = static_cast<int>(static_cast<long long>(part.line) * native_rows / scanlines);
      if (dark_q == 0 && bright_q == 0) continue;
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
