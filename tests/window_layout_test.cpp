// Where the faces put the monitor's picture by each scale rule, and the size the window opens at.
#include <gtest/gtest.h>

#include "frontends/window/window_layout.h"
#include "pipeline/scale_rule.h"

namespace outro {
namespace {

struct Placement {
  int area_width, area_height;
  PixelRect expected;
};

TEST(WindowLayout, IntegerIsTheLargestWholeMultipleOf640x480OrElseTheLargest4By3) {
  const Placement cases[] = {
      {640, 480, {0, 0, 640, 480}},         // exactly one unit
      {1280, 960, {0, 0, 1280, 960}},       // twice
      {1500, 1000, {110, 20, 1280, 960}},   // letterboxed and pillarboxed around the whole multiple
      {1919, 1439, {319, 239, 1280, 960}},  // a pixel short of three times
      {1920, 1080, {320, 60, 1280, 960}},   // a full-HD screen
      {1366, 768, {363, 144, 640, 480}},    // a laptop's screen
      {400, 300, {0, 0, 400, 300}},         // smaller than one unit: the largest 4:3
      {500, 300, {50, 0, 400, 300}},
      {4, 3, {0, 0, 4, 3}},      // the smallest picture
      {3, 2, {1, 1, 0, 0}},      // below 4x3: no picture, all border
      {640, 1, {320, 0, 0, 0}},  // a window resized to one pixel high
      {1, 480, {0, 240, 0, 0}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const Placement& c : cases) {
    EXPECT_EQ(picture_place(c.area_width, c.area_height, ScaleRule::integer), c.expected)
        << c.area_width << "x" << c.area_height;
  }
}

TEST(WindowLayout, FitAndNearestFillTheLargest4By3Box) {
  const Placement cases[] = {
      {1366, 768, {171, 0, 1024, 768}},    // a laptop's screen: 1024x768, not 640x480
      {1920, 1080, {240, 0, 1440, 1080}},  // full HD: 1440x1080, not 1280x960
      {1280, 960, {0, 0, 1280, 960}},      // a whole multiple is the same box
      {1000, 750, {0, 0, 1000, 750}},      // a window of no whole multiple
      {1001, 751, {0, 0, 1000, 750}},
      {2560, 1440, {320, 0, 1920, 1440}},
      {500, 300, {50, 0, 400, 300}},
      {3, 2, {1, 1, 0, 0}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const ScaleRule rule : {ScaleRule::fit, ScaleRule::nearest}) {
    for (const Placement& c : cases) {
      EXPECT_EQ(picture_place(c.area_width, c.area_height, rule), c.expected) << c.area_width << "x" << c.area_height;
    }
  }
}

TEST(WindowLayout, PictureAlwaysLiesWithinTheArea) {
  for (const ScaleRule rule : {ScaleRule::fit, ScaleRule::integer, ScaleRule::nearest}) {
    for (int width = 0; width <= 1300; width += width < 20 ? 1 : 97) {
      for (int height = 0; height <= 1000; height += height < 20 ? 1 : 89) {
        const PixelRect place = picture_place(width, height, rule);
        ASSERT_TRUE(place.x >= 0 && place.y >= 0 && place.width >= 0 && place.height >= 0 &&
                    place.x + place.width <= width && place.y + place.height <= height &&
                    place.width * 3 == place.height * 4)
            << width << "x" << height << ": " << place.x << "," << place.y << " " << place.width << "x" << place.height;
      }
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
