// Where the window puts the monitor's picture, and the size the window opens at.
#include <gtest/gtest.h>

#include "frontends/window/window_layout.h"

namespace outro {
namespace {

struct Placement {
  int area_width, area_height;
  PixelRect expected;
};

TEST(WindowLayout, PictureIsTheLargestWholeMultipleOf640x480OrElseTheLargest4By3) {
  const Placement cases[] = {
      {640, 480, {0, 0, 640, 480}},        // exactly one unit
      {1280, 960, {0, 0, 1280, 960}},      // twice
      {1500, 1000, {110, 20, 1280, 960}},  // letterboxed and pillarboxed around the whole multiple
      {1919, 1439, {319, 239, 1280, 960}}, // a pixel short of three times
      {1920, 1080, {320, 60, 1280, 960}},  // a full-HD screen
      {400, 300, {0, 0, 400, 300}},        // smaller than one unit: the largest 4:3
      {500, 300, {50, 0, 400, 300}},
      {3, 2, {0, 0, 4, 3}},                // never empty
  };
  for (const Placement& c : cases) {
    EXPECT_EQ(picture_rect(c.area_width, c.area_height), c.expected) << c.area_width << "x" << c.area_height;
  }
}

TEST(WindowLayout, WindowOpensAtTheLargestPictureThatFitsTheDesktopWithItsFrame) {
  const Placement cases[] = {
      {1920, 1040, {0, 0, 1280, 960}},  // full HD less a panel
      {1920, 1000, {0, 0, 640, 480}},   // no room left for a title bar at twice the size
      {1366, 768, {0, 0, 640, 480}},
      {3840, 2160, {0, 0, 2560, 1920}},
      {1024, 600, {0, 0, 640, 480}},
      {800, 480, {0, 0, 552, 414}},     // too small for 640x480: 4:3 within the space
  };
  for (const Placement& c : cases) {
    EXPECT_EQ(initial_window_size(c.area_width, c.area_height), c.expected) << c.area_width << "x" << c.area_height;
  }
}

}  // namespace
}  // namespace outro
