// What the live tests expect a real front end to show, taken from the same show run off-screen: the
// credits list at its last pause, and a picture's pixel in the form RgbPicture::at reads a screen's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/video_decoding.h"

namespace outro::testing {

// The whole credits list (640x480) as the snapshot of its last pause holds it, for a show of the
// credits in `credits` started at tick `start_ticks`.
IndexedFrame credits_snapshot(const std::filesystem::path& credits, std::uint32_t start_ticks);

// The show run off-screen: the picture at the start of every pause, by scene, and the final screen
// with the cursor on and off.
struct ShowPictures {
  std::map<std::string, std::vector<IndexedFrame>> pauses;
  IndexedFrame final_cursor_on, final_cursor_off;
};
ShowPictures show_pictures(const std::filesystem::path& credits, std::uint32_t start_ticks);

// The colour of `frame`'s pixel (x, y) as 0xRRGGBB.
std::uint32_t pixel_rgb(const IndexedFrame& frame, int x, int y);

// The colour as 0xRRGGBB of pixel (x, y) of `frame` shown filling a place of place_width x
// place_height pixels, each the area mean of the native pixels it covers, rounded half up: worked
// out here from the overlaps of the two grids in whole units, pixel by pixel.
std::uint32_t area_mean_rgb(const IndexedFrame& frame, int place_width, int place_height, int x, int y);

// Whether a picture of width x height whose pixel (x, y) is seen(x, y) (0xRRGGBB) shows `frame`
// filling the place at place_x, place_y as area means, and black around it. `mismatch` gets the
// first pixel that differs.
bool shows_area_means(const std::function<std::uint32_t(int x, int y)>& seen, int width, int height,
                      const IndexedFrame& frame, int place_x, int place_y, int place_width, int place_height,
                      std::string* mismatch = nullptr);

}  // namespace outro::testing
