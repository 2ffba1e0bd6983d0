// Whole-multiple 4:3 placement of the monitor's picture.
#include "frontends/window/window_layout.h"

#include <algorithm>

namespace outro {

namespace {

constexpr int kUnitWidth = 640, kUnitHeight = 480;
// What a desktop's window frame and title bar may take around the drawable area.
constexpr int kFrameWidth = 32, kFrameHeight = 64;

}  // namespace

PixelRect picture_rect(int area_width, int area_height) {
  const int factor = std::min(area_width / kUnitWidth, area_height / kUnitHeight);
  int width = kUnitWidth * factor, height = kUnitHeight * factor;
  if (factor < 1) {
    // Never larger than the area: a window resized below 4x3 shows only black.
    const int unit = std::max(0, std::min(area_width / 4, area_height / 3));
    width = 4 * unit;
    height = 3 * unit;
  }
  return {(area_width - width) / 2, (area_height - height) / 2, width, height};
}

PixelRect initial_window_size(int desktop_width, int desktop_height) {
  const PixelRect picture = picture_rect(desktop_width - kFrameWidth, desktop_height - kFrameHeight);
  return {0, 0, picture.width, picture.height};
}

}  // namespace outro
