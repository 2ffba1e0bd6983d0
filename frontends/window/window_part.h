// Which window pixels a change of the picture's image covers, and whether such a part is shown on
// its own.
#pragma once

#include <span>

#include "pipeline/output_image.h"

namespace outro {

// The window pixels that show the `changed` pixels of an image_width x image_height image
// stretched over `place` by nearest-neighbour sampling: their bounding box, one pixel wider on each
// side along a stretched axis (drivers round sampling positions at pixel edges differently), within
// `place`. Empty when nothing changed.
PixelRect window_part_of(std::span<const PixelRect> changed, int image_width, int image_height, PixelRect place);

// Whether a change within `part` is shown on its own at once instead of with the whole window at
// the host's next refresh: a small part (a cursor, a line of text) waits for nothing, while motion
// over much of the window is paced by the refresh.
bool shown_in_part(PixelRect part, int window_width, int window_height);

// The smallest rectangle holding both (either may be empty).
PixelRect bounding_box(PixelRect a, PixelRect b);
// The pixels in both (empty when they do not overlap).
PixelRect intersection(PixelRect a, PixelRect b);

}  // namespace outro
