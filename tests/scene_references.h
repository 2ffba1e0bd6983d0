// Reference pictures of the spiral and the globes, computed in the test from the drawing rules alone
// (double-precision trigonometry, own loops, own clipping and raster), for comparison with the show.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace outro::reference {

// Real counted loop: singles, the step's sign picks the test, the sum rounded to single.
template <typename Body>
int real_loop(float start, float limit, float step, Body&& body) {
  int passes = 0;
  for (float c = start; std::signbit(step) ? c >= limit : c <= limit;
       c = static_cast<float>(static_cast<double>(c) + static_cast<double>(step))) {
    body(c);
    ++passes;
  }
  return passes;
}

inline int round_even(double v) { return static_cast<int>(std::nearbyint(v)); }

// ---- Spiral ----

struct SpiralLine {
  int k;         // the 16-bit counter of the line
  float t;       // its length
  int x2, y2;    // the unclipped end point
};

inline std::vector<SpiralLine> spiral_lines(std::int16_t k_start) {
  std::vector<SpiralLine> lines;
  std::int16_t k = k_start;
  real_loop(1.0f, 350.0f, 0.01f, [&](float t) {
    const int dx = round_even(static_cast<double>(t) * std::cos(static_cast<double>(k)));
    const int dy = round_even(static_cast<double>(t) * std::sin(static_cast<double>(k)));
    lines.push_back({k, t, 320 + dx, 240 + dy});
    k = static_cast<std::int16_t>(static_cast<std::uint16_t>(k + 1));
  });
  return lines;
}

struct Segment {
  int x1, y1, x2, y2;
};

// Clipping to 0..639 x 0..479 with slope and intercept kept as singles, moved coordinates stored as
// singles and evaluated with a 64-bit significand, then rounded to nearest-even. False: not drawn.
inline bool clip(Segment& s) {
  using X = long double;
  float p[2][2] = {{static_cast<float>(s.x1), static_cast<float>(s.y1)},
                   {static_cast<float>(s.x2), static_cast<float>(s.y2)}};
  const bool vertical = s.x1 == s.x2;
  float m = 0, b = 0;
  if (!vertical) {
    m = static_cast<float>((static_cast<X>(s.y2) - s.y1) / (static_cast<X>(s.x2) - s.x1));
    b = static_cast<float>(static_cast<X>(s.y1) - static_cast<X>(s.x1) * m);
  }
  const auto code = [](const float* q) {
    return (q[0] < 0 ? 1 : 0) | (q[0] > 639 ? 2 : 0) | (q[1] < 0 ? 4 : 0) | (q[1] > 479 ? 8 : 0);
  };
  for (;;) {
    const int c0 = code(p[0]), c1 = code(p[1]);
    if ((c0 | c1) == 0) break;
    if ((c0 & c1) != 0) return false;
    float* q = c0 != 0 ? p[0] : p[1];
    const int c = c0 != 0 ? c0 : c1;
    if (vertical) {
      q[1] = q[1] < 0 ? 0.0f : 479.0f;
    } else if (c & 3) {
      q[0] = (c & 1) ? 0.0f : 639.0f;
      q[1] = static_cast<float>(static_cast<X>(q[0]) * m + b);
    } else {
      q[1] = (c & 4) ? 0.0f : 479.0f;
      q[0] = static_cast<float>((static_cast<X>(q[1]) - b) / m);
    }
  }
  s = {round_even(p[0][0]), round_even(p[0][1]), round_even(p[1][0]), round_even(p[1][1])};
  return true;
}

// Integer raster from the left end: both ends drawn, decision value 2*minor - major.
template <typename Plot>
void raster(Segment s, Plot&& plot) {
  if (s.x1 >= s.x2) s = {s.x2, s.y2, s.x1, s.y1};
  const int dx = s.x2 - s.x1, dy = std::abs(s.y2 - s.y1), sy = s.y2 >= s.y1 ? 1 : -1;
  const bool x_major = dx >= dy;
  const int major = x_major ? dx : dy, minor = x_major ? dy : dx;
  int x = s.x1, y = s.y1, d = 2 * minor - major;
  plot(x, y);
  for (int i = 0; i < major; ++i) {
    if (d >= 0) {
      (x_major ? y : x) += x_major ? sy : 1;
      d += 2 * (minor - major);
    } else {
      d += 2 * minor;
    }
    (x_major ? x : y) += x_major ? 1 : sy;
    plot(x, y);
  }
}

// The finished 640x480 picture, one 4-bit index per pixel.
inline std::vector<std::uint8_t> spiral_picture(const std::vector<SpiralLine>& lines) {
  std::vector<std::uint8_t> picture(640 * 480, 0);
  for (const SpiralLine& line : lines) {
    Segment s{320, 240, line.x2, line.y2};
    if (!clip(s)) continue;
    const auto colour = static_cast<std::uint8_t>(line.k & 15);
    raster(s, [&](int x, int y) { picture[static_cast<std::size_t>(y) * 640 + x] = colour; });
  }
  return picture;
}

// ---- Globes ----

struct GlobeArgs {
  int colour, centre_x, centre_y, radius;
  float step;
};

inline constexpr std::array<GlobeArgs, 5> kGlobes = {{
    {118, 50, 50, 50, 0.1f}, {120, 130, 50, 40, 0.1f}, {121, 190, 50, 30, 0.15f},
    {122, 230, 50, 20, 0.2f}, {123, 255, 50, 10, 0.3f},
}};

using Point = std::pair<int, int>;  // column, row

// Every point of one globe in drawing order: the outline, then the four factor sweeps.
inline std::vector<Point> globe_points(const GlobeArgs& g) {
  std::vector<Point> points;
  const double cx = g.centre_x, cy = g.centre_y, r = g.radius;
  const auto angles = [&](auto&& point) {
    real_loop(1.0f, 60.0f, g.step, [&](float a) { points.push_back(point(static_cast<double>(a))); });
  };
  const auto at = [](double x, double y) { return Point{round_even(x), round_even(y)}; };
  angles([&](double a) { return at(cx + r * std::sin(a), cy + r * std::cos(a)); });
  real_loop(1.0f, 0.0f, -g.step, [&](float f) {
    angles([&](double a) { return at(cx + r * std::fabs(std::sin(a) * f), cy + r * std::cos(a)); });
  });
  real_loop(0.0f, 1.0f, g.step, [&](float f) {
    angles([&](double a) { return at(cx - std::fabs(std::sin(a) * f) * r, cy + r * std::cos(a)); });
  });
  real_loop(1.0f, 0.0f, -g.step, [&](float f) {
    angles([&](double a) { return at(cx + r * std::sin(a), cy - std::fabs(std::cos(a) * f) * r); });
  });
  real_loop(0.0f, 1.0f, g.step, [&](float f) {
    angles([&](double a) { return at(cx + r * std::sin(a), cy + r * std::fabs(std::cos(a) * f)); });
  });
  return points;
}

// The 64 KiB mode-13h window after drawing the first `count` globes on a cleared screen.
inline std::vector<std::uint8_t> globes_window(std::size_t count) {
  std::vector<std::uint8_t> window(65536, 0);
  for (std::size_t i = 0; i < count; ++i)
    for (const auto& [x, y] : globe_points(kGlobes[i]))
      window[static_cast<std::size_t>(y) * 320 + x] = static_cast<std::uint8_t>(kGlobes[i].colour);
  return window;
}

}  // namespace outro::reference
