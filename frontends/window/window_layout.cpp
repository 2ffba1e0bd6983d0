// Integer-factor 4:3 placement of each mode's picture.
#include "frontends/window/window_layout.h"

#include <algorithm>

namespace outro {

namespace {

struct Size {
  int width, height;
};

Size display_size(BiosMode mode) {
  switch (mode) {
    case BiosMode::planar640x480: return {640, 480};
    case BiosMode::linear320x200: return {320, 240};
    case BiosMode::text80x25: break;
  }
  return {720, 540};
}

// The largest 4:3 rectangle inside the area (at least 4x3).
Size largest_four_by_three(int width, int height) {
  const int unit = std::max(1, std::min(width / 4, height / 3));
  return {4 * unit, 3 * unit};
}

Size fit(Size unit, int width, int height) {
  const int factor = std::min(width / unit.width, height / unit.height);
  if (factor >= 1) return {unit.width * factor, unit.height * factor};
  return largest_four_by_three(width, height);
}

}  // namespace

PixelRect picture_rect(BiosMode mode, int area_width, int area_height) {
  const Size size = fit(display_size(mode), area_width, area_height);
  return {(area_width - size.width) / 2, (area_height - size.height) / 2, size.width, size.height};
}

PixelRect initial_window_size(int desktop_width, int desktop_height) {
  const Size size = fit(display_size(BiosMode::text80x25), desktop_width * 9 / 10, desktop_height * 9 / 10);
  return {0, 0, size.width, size.height};
}

}  // namespace outro
