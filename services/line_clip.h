// Clipping of a line to the 640x480 screen in single precision, and its integer raster.
#pragma once

#include <concepts>
#include <cstdint>

#include "services/run_time_error.h"

namespace outro {

struct PixelLine {
  int x1, y1, x2, y2;
};

// Clips the line with integer endpoints to x 0..639, y 0..479 (slope and intercept stored as
// singles, moved endpoints stored as singles, then rounded to nearest-even). False: nothing to
// draw. Division by zero and overflow are run-time errors at `site`.
bool clip_to_screen(PixelLine& line, ErrorSite site);

// Traces the line from its left end with a pen: pen.move_to(x, y) at the left end, then
// pen.move_columns(1) along x and pen.move_rows(+1 or -1) along y between the pixels, and pen.set()
// at every pixel, both ends included. Returns the pixel count.
template <typename Pen>
  requires requires(Pen& pen) { pen.set(); }
std::uint32_t trace_line(PixelLine line, Pen& pen) {
  if (line.x1 >= line.x2) {
    const PixelLine swapped{line.x2, line.y2, line.x1, line.y1};
    line = swapped;
  }
  const int dx = line.x2 - line.x1;
  const int dy = line.y2 >= line.y1 ? line.y2 - line.y1 : line.y1 - line.y2;
  const int y_step = line.y2 >= line.y1 ? 1 : -1;
  pen.move_to(line.x1, line.y1);
  pen.set();
  // The decision value starts at 2 * minor - major; when it is not negative the minor coordinate
  // moves too.
  if (dx >= dy) {
    for (int i = 0, d = 2 * dy - dx; i < dx; ++i) {
      if (d >= 0) {
        pen.move_rows(y_step);
        d += 2 * dy - 2 * dx;
      } else {
        d += 2 * dy;
      }
      pen.move_columns(1);
      pen.set();
    }
    return static_cast<std::uint32_t>(dx) + 1;
  }
  for (int i = 0, d = 2 * dx - dy; i < dy; ++i) {
    if (d >= 0) {
      pen.move_columns(1);
      d += 2 * dx - 2 * dy;
    } else {
      d += 2 * dx;
    }
    pen.move_rows(y_step);
    pen.set();
  }
  return static_cast<std::uint32_t>(dy) + 1;
}

// The same with plot(x, y) called at every pixel.
template <typename Plot>
  requires std::invocable<Plot&, int, int>
std::uint32_t trace_line(PixelLine line, Plot&& plot) {
  struct PointPen {
    Plot& plot;
    int x = 0, y = 0;
    void move_to(int to_x, int to_y) { x = to_x, y = to_y; }
    void move_columns(int n) { x += n; }
    void move_rows(int n) { y += n; }
    void set() { plot(x, y); }
  } pen{plot};
  return trace_line(line, pen);
}

}  // namespace outro
