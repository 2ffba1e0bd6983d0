// Where the emulated monitor's picture goes in a window: 4:3, sharp, centred, the same in every mode.
#pragma once

#include "pipeline/output_image.h"

namespace outro {

// The monitor's picture in a drawable area. A VGA monitor shows every mode on the same 4:3 screen,
// so the place does not depend on the mode: the largest whole multiple of 640x480 that fits (the
// 640x480 mode then has square pixels of one size, and 320x200 whole columns), or, in an area
// smaller than 640x480, the largest 4:3 rectangle (none below 4x3). Always within the area,
// centred; the rest is black border.
PixelRect picture_rect(int area_width, int area_height);

// The window's first drawable size on a desktop whose usable area (without panels) is given:
// the picture of `picture_rect` for that area less room for the window's frame and title.
PixelRect initial_window_size(int desktop_width, int desktop_height);

}  // namespace outro
