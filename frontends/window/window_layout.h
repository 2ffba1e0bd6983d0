// The window's first size on a desktop: the largest whole multiple of 640x480 that fits with its frame.
#pragma once

#include "pipeline/output_image.h"

namespace outro {

// The window's first drawable size on a desktop whose usable area (without panels) is given: the
// picture of picture_place (pipeline/scale_rule.h) by whole multiples for that area less room for
// the window's frame and title, whatever the scale rule (resizing and full screen then fill).
PixelRect initial_window_size(int desktop_width, int desktop_height);

}  // namespace outro
