// The window pixels a change of the GPU painter's image covers, and which parts are shown alone.
#include <gtest/gtest.h>

#include <vector>

#include "frontends/window/window_part.h"

namespace outro {
namespace {

// `changed` is in image pixels, while `place` and `expected` are in window pixels, so the expected
// corner includes the offset of `place`.
struct Case {
  const char* name;
  std::vector<PixelRect> changed;
  int image_width, image_height;
  PixelRect place, expected;
};

TEST(WindowPart, IsTheChangesBoundingBoxStretchedOverThePlaceAndOnePixelWiderWhereScaled) {
  // The cursor cell spans x 16 to 25 of 720, which is 28.4 to 44.4 of 1280. Rounded outwards and
  // widened by one pixel a side, that is 27 to 46, hence width 19. Its lower edge already lies at
  // 960, so nothing is added there. At one to one, only the offset of `place` applies.
  const Case cases[] = {
      {"pixel for pixel", {{10, 20, 16, 16}}, 1280, 960, {110, 20, 1280, 960}, {120, 40, 16, 16}},
      {"twice", {{10, 20, 16, 16}}, 640, 480, {0, 0, 1280, 960}, {19, 39, 34, 34}},
      {"text's cursor cell, 720x400", {{16, 384, 9, 16}}, 720, 400, {0, 0, 1280, 960}, {27, 920, 19, 40}},
      {"kept within the place", {{0, 0, 4, 4}}, 640, 480, {110, 20, 1280, 960}, {110, 20, 9, 9}},
      {"two changes", {{0, 0, 1, 1}, {9, 9, 1, 1}}, 1280, 960, {0, 0, 1280, 960}, {0, 0, 10, 10}},
      {"nothing changed", {}, 640, 480, {0, 0, 1280, 960}, {}},
      {"no place", {{0, 0, 4, 4}}, 640, 480, {320, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(window_part_of(c.changed, c.image_width, c.image_height, c.place), c.expected);
  }
}

// Every window pixel that may show a changed image pixel, however the driver rounds (the sample at
// the pixel's centre, or at either of its edges), lies within the part.
TEST(WindowPart, HoldsEveryWindowPixelThatMayShowAChangedPixel) {
  const struct {
    int image_width, image_height;
    PixelRect place;
  } sizes[] = {{720, 400, {0, 0, 1280, 960}}, {640, 480, {110, 20, 1280, 960}}, {320, 200, {0, 0, 1000, 750}},
               {640, 350, {0, 0, 1280, 960}}, {720, 400, {3, 5, 400, 300}},     {1280, 960, {0, 0, 1280, 960}}};
  // Works on one axis, so columns and rows share it. With 720 over 1280 the step is 0.5625: window
  // column 28 samples source 15 near its left edge but 16 at its centre, so it counts for either.
  const auto may_show = [](int window, int at, int place_size, int image_size, int from, int to) {
    const double step = static_cast<double>(image_size) / place_size;
    const int offset = window - at;
    // The 1e-6 keeps the edge samples inside this pixel, as exactly offset + 1 would belong to the
    // next one.
    for (const double sample : {offset + 0.5, offset + 1e-6, offset + 1 - 1e-6}) {
      const int source = static_cast<int>(sample * step);
      if (source >= from && source < to) return true;
    }
    return false;
  };
  for (const auto& size : sizes) {
    // The image's first pixel, an unaligned cell, and a corner ending at the image's last column
    // and row, where the part meets the limits of `place`.
    for (const PixelRect changed : {PixelRect{0, 0, 1, 1}, PixelRect{17, 33, 9, 16},
                                    PixelRect{size.image_width - 3, size.image_height - 2, 3, 2}}) {
      SCOPED_TRACE(testing::Message() << size.image_width << "x" << size.image_height << " change at " << changed.x
                                      << "," << changed.y);
      const PixelRect part = window_part_of(std::vector{changed}, size.image_width, size.image_height, size.place);
      const PixelRect& p = size.place;
      // Columns and rows can be checked apart, because the part is a rectangle. Only missing
      // pixels fail here; a part that is too large is caught by the exact table above.
      for (int x = p.x; x < p.x + p.width; ++x) {
        if (!may_show(x, p.x, p.width, size.image_width, changed.x, changed.x + changed.width)) continue;
        EXPECT_TRUE(x >= part.x && x < part.x + part.width) << "column " << x;
      }
      for (int y = p.y; y < p.y + p.height; ++y) {
        if (!may_show(y, p.y, p.height, size.image_height, changed.y, changed.y + changed.height)) continue;
        EXPECT_TRUE(y >= part.y && y < part.y + part.height) << "row " << y;
      }
    }
  }
}

TEST(WindowPart, OnlyPartsUpToAnEighthOfTheWindowAreShownAlone) {
  // An eighth of 1280x960 is 153600 pixels, exactly 1280x120, so the limit itself still counts. An
  // empty part is refused although its area is below the limit.
  const struct {
    PixelRect part;
    bool alone;
  } cases[] = {
      {{27, 920, 19, 40}, true},   // the cursor
      {{0, 0, 1280, 120}, true},   // a text line's band: an eighth of 1280x960
      {{0, 0, 1280, 121}, false},  // one row more
      {{0, 0, 1280, 960}, false},  // the whole window
      {{0, 0, 0, 0}, false},       // nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown_in_part(c.part, 1280, 960), c.alone) << c.part.width << "x" << c.part.height;
  }
}

TEST(WindowPart, BoundingBoxTakesEitherAloneWhenTheOtherIsEmptyAndIntersectionsMayBeEmpty) {
  // Counting the empty rectangle as a point at 0,0 would stretch the box to {0, 0, 4, 6}.
  EXPECT_EQ(bounding_box({}, {1, 2, 3, 4}), (PixelRect{1, 2, 3, 4}));
  EXPECT_EQ(bounding_box({1, 2, 3, 4}, {}), (PixelRect{1, 2, 3, 4}));
  // Spans x 1 to 4 and 10 to 11, y 2 to 6 and 0 to 1: together 1 to 11 by 0 to 6.
  EXPECT_EQ(bounding_box({1, 2, 3, 4}, {10, 0, 1, 1}), (PixelRect{1, 0, 10, 6}));
  EXPECT_EQ(intersection({0, 0, 10, 10}, {5, -5, 10, 10}), (PixelRect{5, 0, 5, 5}));
  EXPECT_TRUE(intersection({0, 0, 10, 10}, {10, 0, 5, 5}).empty());  // touching edges share no pixel
  EXPECT_TRUE(intersection({0, 0, 10, 10}, {}).empty());
}

}  // namespace
}  // namespace outro
