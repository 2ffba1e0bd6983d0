// draw_line: rounding of the endpoints, clipping in single precision and the raster.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "machine_fixture.h"
#include "run_time_error_of.h"
#include "services/line_clip.h"

namespace outro {
namespace {

// The tests build up from plain integers to the whole call: clip_to_screen cuts a PixelLine in
// place, trace_line hands its pixels to a callback, and draw_line does both jobs from real
// coordinates on a machine. Drawing tests read the result back from planar memory. They must set
// the 640x480 mode first, because a new machine is in text mode, where draw_line raises an error.
constexpr ErrorSite kSite{1};  // the position the calls under test report errors at

using testing::MachineFixture;
using Pixels = std::set<std::pair<int, int>>;

// Colour 0 counts as unlit, so callers draw in a non-zero colour. A set holds each pixel once and
// forgets the drawing order.
Pixels lit_pixels(const MachineFixture& m) {
  Pixels lit;
  for (int y = 0; y < kPlanarHeight; ++y)
    for (int x = 0; x < kPlanarWidth; ++x)
      if (m.pixel(x, y) != 0) lit.insert({x, y});
  return lit;
}

TEST(ClipToScreen, EdgeCrossingsInSinglePrecision) {
  // The second case leaves at the bottom: 239 rows down, x = 320 - 239 * 290 / 350 = 121.97, which
  // rounds to 122.
  const struct {
    PixelLine in;
    bool drawn;
    PixelLine out;
  } cases[] = {
      {{320, 240, 960, 560}, true, {320, 240, 639, 400}},  // crossing at y = 399.5 rounds to even 400
      {{320, 240, 30, 590}, true, {320, 240, 122, 479}},
      {{700, 100, 800, 200}, false, {}},
      {{-5, -5, -1, 400}, false, {}},
      {{100, -50, 100, 600}, true, {100, 0, 100, 479}},  // vertical: y clamped
      {{-100, 240, 800, 240}, true, {0, 240, 639, 240}},
      {{10, 10, 20, 30}, true, {10, 10, 20, 30}},  // inside: untouched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.in.x1 << "," << c.in.y1 << " " << c.in.x2 << "," << c.in.y2);
    PixelLine line = c.in;
    ASSERT_EQ(clip_to_screen(line, kSite), c.drawn);
    // For a rejected line only the verdict counts; its coordinates are not compared.
    if (!c.drawn) continue;
    EXPECT_EQ(line.x1, c.out.x1);
    EXPECT_EQ(line.y1, c.out.y1);
    EXPECT_EQ(line.x2, c.out.x2);
    EXPECT_EQ(line.y2, c.out.y2);
  }
}

TEST(TraceLine, StartsAtTheLeftEndAndSetsBothEnds) {
  // Steps run along the longer axis. From (0, 0) to (2, 1), y is 0.5 at x = 1 and goes to 1; the
  // reversed line must give the same pixels.
  const struct {
    PixelLine line;
    std::vector<std::pair<int, int>> pixels;  // in tracing order
  } cases[] = {
      {{0, 0, 2, 1}, {{0, 0}, {1, 1}, {2, 1}}},
      {{2, 1, 0, 0}, {{0, 0}, {1, 1}, {2, 1}}},
      {{122, 479, 320, 240}, {}},  // checked for its first pixel only
      {{5, 5, 5, 8}, {{5, 8}, {5, 7}, {5, 6}, {5, 5}}},  // equal x: exchanged, traced from the second
      {{0, 0, 1, 3}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {{3, 3, 3, 3}, {{3, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.line.x1 << "," << c.line.y1 << " " << c.line.x2 << "," << c.line.y2);
    std::vector<std::pair<int, int>> traced;
    const std::uint32_t count = trace_line(c.line, [&](int x, int y) { traced.emplace_back(x, y); });
    EXPECT_EQ(count, traced.size());
    // An empty list marks the long line, of which the first and last pixels are compared.
    if (c.pixels.empty()) {
      EXPECT_EQ(traced.front(), std::make_pair(122, 479));
      EXPECT_EQ(traced.back(), std::make_pair(320, 240));
    } else {
      EXPECT_EQ(traced, c.pixels);
    }
  }
}

TEST(DrawLine, RoundsEndpointsAndKeepsLowFourBitsOfColour) {
  const struct {
    std::int16_t colour;
    std::uint8_t index;
  } colours[] = {{-32768, 0}, {-1, 15}, {27, 11}, {16, 0}};
  for (const auto& c : colours) {
    SCOPED_TRACE(c.colour);
    // A fresh machine for each colour keeps an earlier pixel from passing the check.
    MachineFixture m;
    m.display.set_screen_mode(ScreenMode::vga640x480, kSite);
    m.display.draw_line(9.5f, 2.5f, 9.5f, 2.5f, c.colour, kSite);  // both round to even: (10, 2)
    EXPECT_EQ(m.pixel(10, 2), c.index);
  }
  MachineFixture m;
  m.display.set_screen_mode(ScreenMode::vga640x480, kSite);
  m.display.draw_line(0.4f, 0, 2.6f, 1, 1, kSite);
  EXPECT_EQ(lit_pixels(m), (Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));  // (0, 0) to (3, 1)
}

TEST(DrawLine, ClippedLineDrawsOnlyOnScreen) {
  MachineFixture m;
  m.display.set_screen_mode(ScreenMode::vga640x480, kSite);
  m.display.draw_line(320, 240, 960, 560, 9, kSite);
  const Pixels lit = lit_pixels(m);
  EXPECT_EQ(lit.size(), 320u);  // x-major from 320 to 639
  EXPECT_TRUE(lit.count({639, 400}));
  EXPECT_TRUE(lit.count({320, 240}));
}

TEST(DrawLine, CoordinatesConvertAsIntegersWithTheirErrors) {
  // Each of the four coordinates in turn: outside -32768..32767 after rounding is error 6, NaN 5.
  const struct {
    float value;
    int error;
  } bad[] = {{32767.5f, 6}, {-32768.6f, 6}, {1e30f, 6}, {HUGE_VALF, 6}, {-HUGE_VALF, 6}, {NAN, 5}};
  for (const auto& c : bad) {
    // The other three coordinates stay valid, so the error can only come from this one.
    for (int position = 0; position < 4; ++position) {
      float xy[4] = {320, 240, 330, 250};
      xy[position] = c.value;
      MachineFixture m;
      m.display.set_screen_mode(ScreenMode::vga640x480, kSite);
      EXPECT_EQ(testing::error_number_of([&] { m.display.draw_line(xy[0], xy[1], xy[2], xy[3], 1, kSite); }), c.error)
          << c.value << " at " << position;
      // All four conversions come before the first pixel, so a bad last coordinate leaves the
      // screen empty too.
      EXPECT_TRUE(lit_pixels(m).empty());
    }
  }
  // The ends of the range are accepted: -32768.5 rounds to the even -32768.
  MachineFixture m;
  m.display.set_screen_mode(ScreenMode::vga640x480, kSite);
  // The ends lie 65535 apart, more than a signed 16-bit difference holds, yet row 240 must fill
  // across all 640 columns.
  m.display.draw_line(-32768.5f, 240, 32767.4f, 240, 1, kSite);
  EXPECT_EQ(lit_pixels(m).size(), 640u);
}

TEST(DrawLine, TextModeIsError5) {
  MachineFixture m;
  EXPECT_EQ(testing::error_number_of([&] { m.display.draw_line(0, 0, 1, 1, 1, kSite); }), 5);
}

}  // namespace
}  // namespace outro
