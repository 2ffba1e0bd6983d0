// The window's first size: whole multiples of 640x480 within the desktop less the window's frame.
#include "frontends/window/window_layout.h"

#include "pipeline/scale_rule.h"

namespace outro {

namespace {

// What a desktop's window frame and title bar may take around the drawable area.
constexpr int kFrameWidth = 32, kFrameHeight = 64;

}  // namespace

PixelRect initial_window_size(int desktop_width, int desktop_height) {
  const PixelRect picture =
      picture_place(desktop_width - kFrameWidth, desktop_height - kFrameHeight, ScaleRule::integer);
  return {0, 0, picture.width, picture.height};
}

}  // namespace outro
