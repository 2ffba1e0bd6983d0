// Where the emulated monitor's picture goes in a window: 4:3, sharp, centred.
#pragma once

#include "platform/vga.h"

namespace outro {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The mode's picture at 4:3 (720x540 text, 640x480, 320x240) times the largest whole factor that
// fits the drawable area, so columns stay even; when not even one fits, the largest 4:3 rectangle.
// Centred; the rest is black border.
PixelRect picture_rect(BiosMode mode, int area_width, int area_height);

// The window's first size on a desktop of the given usable size: the largest whole multiple of the
// text mode's 720x540 that leaves a tenth of the desktop free, or 4:3 within that space.
PixelRect initial_window_size(int desktop_width, int desktop_height);

}  // namespace outro
