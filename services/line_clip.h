// Clipping of a line to the 640x480 screen in single precision, and its integer raster.
#pragma once

#include <cstdint>

namespace outro {

struct PixelLine {
  int x1, y1, x2, y2;
};

// Clips the line with integer endpoints to x 0..639, y 0..479 (slope and intercept stored as
// singles, moved endpoints stored as singles, then rounded to nearest-even). False: nothing to draw.
bool clip_to_screen(PixelLine& line);

// Calls plot(x, y) for every pixel of the line, traced from its left end; returns the pixel count.
template <typename Plot>
std::uint32_t trace_line(PixelLine line, Plot&& plot) {
  if (line.x1 >= line.x2) {
    const PixelLine swapped{line.x2, line.y2, line.x1, line.y1};
    line = swapped;
  }
  const int dx = line.x2 - line.x1;
  const int dy = line.y2 >= line.y1 ? line.y2 - line.y1 : line.y1 - line.y2;
  const int y_step = line.y2 >= line.y1 ? 1 : -1;
  const bool x_major = dx >= dy;
  const int major = x_major ? dx : dy;
  const int minor = x_major ? dy : dx;
  int x = line.x1, y = line.y1;
  int d = 2 * minor - major;
  plot(x, y);
  for (int i = 0; i < major; ++i) {
    if (d >= 0) {
      if (x_major) y += y_step; else ++x;
      d += 2 * minor - 2 * major;
    } else {
      d += 2 * minor;
    }
    if (x_major) ++x; else y += y_step;
    plot(x, y);
  }
  return static_cast<std::uint32_t>(major) + 1;
}

}  // namespace outro
