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
      {640, 480, {0, 0, 640, 480}},         // exactly one unit
      {1280, 960, {0, 0, 1280, 960}},       // twice
      {1500, 1000, {110, 20, 1280, 960}},   // letterboxed and pillarboxed around the whole multiple
      {1919, 1439, {319, 239, 1280, 960}},  // a pixel short of three times
      {1920, 1080, {320, 60, 1280, 960}},   // a full-HD screen
      {400, 300, {0, 0, 400, 300}},         // smaller than one unit: the largest 4:3
      {500, 300, {50, 0, 400, 300}},
      {4, 3, {0, 0, 4, 3}},      // the smallest picture
      {3, 2, {1, 1, 0, 0}},      // below 4x3: no picture, all border
      {640, 1, {320, 0, 0, 0}},  // a window resized to one pixel high
      {1, 480, {0, 240, 0, 0}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const Placement& c : cases) {
    EXPECT_EQ(picture_rect(c.area_width, c.area_height), c.expected) << c.area_width << "x" << c.area_height;
  }
}

TEST(WindowLayout, PictureAlwaysLiesWithinTheArea) {
  for (int width = 0; width <= 1300; width += width < 20 ? 1 : 97) {
    for (int height = 0; height <= 1000; height += height < 20 ? 1 : 89) {
      const PixelRect place = picture_rect(width, height);
      ASSERT_TRUE(place.x >= 0 && place.y >= 0 && place.width >= 0 && place.height >= 0 &&
                  place.x + place.width <= width && place.y + place.height <= height)
          << width << "x" << height << ": " << place.x << "," << place.y << " " << place.width << "x" << place.height;
    }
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
