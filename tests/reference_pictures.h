// What the live tests expect a real front end to show, taken from the same show run off-screen: the
// credits list at its last pause, and a picture's pixel in the form RgbPicture::at reads a screen's.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/video_decoding.h"

namespace outro::testing {

// The whole credits list (640x480) as the snapshot of its last pause holds it, for a show of the
// credits in `credits` started at tick `start_ticks`.
IndexedFrame credits_snapshot(const std::filesystem::path& credits, std::uint32_t start_ticks);

// The colour of `frame`'s pixel (x, y) as 0xRRGGBB.
std::uint32_t pixel_rgb(const IndexedFrame& frame, int x, int y);

}  // namespace outro::testing
