// The union of rectangles as disjoint rectangles, so that an area is drawn once and nothing more.
#pragma once

#include <vector>

#include "pipeline/output_image.h"

namespace outro {

// Replaces `rects` by disjoint rectangles covering exactly their union: each band of rows between
// two of their edges as the union's spans on it, a band joined to the one above where both have
// the same spans. Empty rectangles are dropped.
void make_disjoint(std::vector<PixelRect>& rects);

}  // namespace outro
