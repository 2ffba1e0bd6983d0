// plot_pixel's bounds, each globe drawn alone, and the whole globes scene against reference pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "scene_references.h"
#include "show/linear_drawing.h"
#include "show_fixture.h"

namespace outro {
namespace {

constexpr ErrorSite kSite{1};  // the position the calls under test report errors at

using reference::GlobeArgs;
using reference::kGlobes;
using Four = std::array<int, 4>;

TEST(PlotPixel, StoresLowEightBitsInsideBoundsAndNothingElse) {
  const struct {
    int x, y, colour;
    // The expected offset is y * 320 + x: for (319, 199) that is 63680 + 319 = 63999, the last
    // visible byte. Row 200 is still stored, while row 201 and column 320 are dropped.
    int address;  // -1: dropped
  } cases[] = {
      {0, 0, 5, 0},           {319, 199, 7, 63999}, {319, 200, 9, 64319},  // row 200: hidden memory
      {0, 200, 9, 64000},     {160, 100, 287, 32160},                    // 287 stores 31
      {320, 0, 1, -1},        {0, 201, 1, -1},      {-1, 5, 1, -1},
      {5, -1, 1, -1},         {-32768, -32768, 1, -1}, {32767, 32767, 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    // A new fixture for each case gives a cleared window and a clock at zero, which the
    // comparisons with `expected` and Nanos(1) rely on.
    testing::ShowFixture f(1'000'000'000);  // one billed store is one nanosecond
    f.vga().set_mode(BiosMode::linear320x200);
    f.show.vars.x = static_cast<std::int16_t>(c.x);
    f.show.vars.y = static_cast<std::int16_t>(c.y);
    f.show.vars.colour = static_cast<std::int16_t>(c.colour);
    plot_pixel(f.show);
    const auto& window = f.vga().linear();
    // The whole window is compared, so a store at a wrong address fails as surely as a missing
    // one. For a dropped point everything must stay zero.
    std::vector<std::uint8_t> expected(window.size(), 0);
    if (c.address >= 0) expected[c.address] = static_cast<std::uint8_t>(c.colour & 255);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), window.begin()));
    EXPECT_EQ(f.machine.now(), Nanos(1)) << "every call bills one store, drawn or not";
  }
}

// Pins the reference itself, since rounding in the repeated float additions decides the number of
// passes. From 1 to 60 by 0.2, exact arithmetic would give 296 passes, but the sum has drifted to
// 59.800156 after 295 and the next one would exceed 60. With 0.1 the drift goes the other way and
// the pass at 59.999657 is kept.
TEST(GlobeReference, LoopPassesFollowTheRealLoopRule) {
  const struct {
    float step;
    int angle_passes;
    float last_angle;
    std::vector<float> descending, ascending;
    // The counts fit angle passes * (2 * (descending + ascending) + 1). For step 0.1 that is 591 *
    // (2 * (10 + 10) + 1) = 24231, and for 0.3 it is 197 * (2 * (4 + 4) + 1) = 3349.
    int points;
  } cases[] = {
      {0.1f, 591, 59.999657f,
       {1, 0.9f, 0.79999995f, 0.6999999f, 0.5999999f, 0.4999999f, 0.39999992f, 0.29999992f, 0.19999993f, 0.09999993f},
       {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.70000005f, 0.8000001f, 0.9000001f}, 24231},
      {0.15f, 394, 59.950226f, {1, 0.85f, 0.70000005f, 0.5500001f, 0.40000007f, 0.25000006f, 0.10000005f},
       {0, 0.15f, 0.3f, 0.45000002f, 0.6f, 0.75f, 0.9f}, 11426},
      {0.2f, 295, 59.800156f, {1, 0.8f, 0.6f, 0.40000004f, 0.20000003f, 0x1p-25f}, {0, 0.2f, 0.4f, 0.6f, 0.8f, 1},
       7375},
      {0.3f, 197, 59.799896f, {1, 0.7f, 0.39999998f, 0.099999964f}, {0, 0.3f, 0.6f, 0.90000004f}, 3349},
  };
  for (const auto& c : cases) {
    float last = 0;
    EXPECT_EQ(reference::real_loop(1, 60, c.step, [&](float a) { last = a; }), c.angle_passes) << c.step;
    // Compared exactly and not within a tolerance, because a difference in the last bit can add or
    // remove a pass.
    EXPECT_EQ(last, c.last_angle) << c.step;
    std::vector<float> down, up;
    reference::real_loop(1, 0, -c.step, [&](float f) { down.push_back(f); });
    reference::real_loop(0, 1, c.step, [&](float f) { up.push_back(f); });
    EXPECT_EQ(down, c.descending) << c.step;
    EXPECT_EQ(up, c.ascending) << c.step;
    const GlobeArgs g{1, 160, 100, 10, c.step};
    EXPECT_EQ(static_cast<int>(reference::globe_points(g).size()), c.points) << c.step;
  }
}

// Turns each nonzero byte's offset back into x and y, the reverse of y * 320 + x. It scans the
// whole window, so stray pixels in the hidden memory show up as well.
std::set<reference::Point> lit_pixels(const Vga::LinearWindow& window) {
  std::set<reference::Point> lit;
  for (int i = 0; i < kLinearWindowBytes; ++i)
    if (window[i] != 0) lit.insert({i % kLinearWidth, i / kLinearWidth});
  return lit;
}

TEST(DrawGlobe, EachGlobeAloneLightsTheReferencePixels) {
  // Distinct pixels of each globe drawn alone, fewer than its points because many points fall on
  // the same pixel.
  const int distinct[] = {4300, 3310, 1796, 855, 289};
  for (std::size_t i = 0; i < kGlobes.size(); ++i) {
    const GlobeArgs& g = kGlobes[i];
    const std::vector<reference::Point> points = reference::globe_points(g);
    const std::set<reference::Point> expected(points.begin(), points.end());
    // Checks the reference before it is used to judge draw_globe, so a wrong reference is reported
    // as such.
    ASSERT_EQ(static_cast<int>(expected.size()), distinct[i]) << "reference globe " << i + 1;

    testing::ShowFixture f(1'000'000'000);
    f.vga().set_mode(BiosMode::linear320x200);
    ShowVars& v = f.show.vars;
    v.colour = static_cast<std::int16_t>(g.colour);
    v.centre_x = static_cast<std::int16_t>(g.centre_x);
    v.centre_y = static_cast<std::int16_t>(g.centre_y);
    v.radius = static_cast<std::int16_t>(g.radius);
    v.step = g.step;
    draw_globe(f.show);

    const auto& window = f.vga().linear();
    EXPECT_EQ(lit_pixels(window), expected) << "globe " << i + 1;
    EXPECT_TRUE(std::all_of(window.begin(), window.end(), [&](std::uint8_t p) { return p == 0 || p == g.colour; }));
    // With one nanosecond per billed store the clock counts the plot_pixel calls, including those
    // that hit a pixel already lit, which the set comparison above cannot see.
    EXPECT_EQ(f.machine.now(), Nanos(points.size())) << "one plot_pixel call per point, globe " << i + 1;
    EXPECT_EQ(std::pair(int{v.x}, int{v.y}), points.back()) << "x and y stay at the last point";
    EXPECT_EQ((Four{int{v.colour}, int{v.centre_x}, int{v.centre_y}, int{v.radius}}),
              (Four{g.colour, g.centre_x, g.centre_y, g.radius}));
  }
}

TEST(SceneGlobes, SwitchesTheHardwareAloneAndLeavesTheFiveGlobes) {
  testing::ShowFixture f;
  // Sets a mode other than the scene's, so that the later checks can tell the hardware's mode from
  // the one the display services remember.
  f.show.display.set_screen_mode(ScreenMode::vga640x480, kSite);
  std::vector<std::vector<std::uint8_t>> at_pause;
  std::vector<std::uint32_t> pause_ticks;
  // Copies the window at each pause, since the next globe is drawn into the same memory, and notes
  // the tick at which the pause begins.
  f.watcher.on_pause = [&](const Show& show) {
    const auto& window = show.machine.vga().linear();
    at_pause.emplace_back(window.begin(), window.end());
    pause_ticks.push_back(f.machine.tick_count());
  };

  scene_globes(f.show);

  EXPECT_EQ(f.vga().mode(), BiosMode::linear320x200);
  EXPECT_EQ(f.show.display.current_mode(), ScreenMode::vga640x480) << "the display services are not told of the switch";
  ASSERT_EQ(at_pause.size(), 5u);
  for (std::size_t i = 0; i < at_pause.size(); ++i) {
    EXPECT_EQ(at_pause[i], reference::globes_window(i + 1)) << "after globe " << i + 1;
    // A pause is measured up to the start of the next one, and the fifth up to the scene's end.
    // The first four spans therefore include the drawing of the following globe.
    const std::uint32_t end = i + 1 < pause_ticks.size() ? pause_ticks[i + 1] : f.machine.tick_count();
    EXPECT_EQ(end - pause_ticks[i], 9u) << "pause after globe " << i + 1;
  }

  std::array<int, 256> histogram{};
  for (int i = 0; i < kLinearVisibleBytes; ++i) ++histogram[f.vga().linear()[i]];
  std::array<int, 256> expected{};
  // Smaller than the counts of the globes drawn alone, because later globes cover earlier ones:
  // the first keeps 4066 of its 4300 pixels, while the last, with nothing drawn over it, keeps all
  // 289.
  expected[118] = 4066, expected[120] = 3118, expected[121] = 1668, expected[122] = 800, expected[123] = 289;
  expected[0] = kLinearVisibleBytes - (4066 + 3118 + 1668 + 800 + 289);
  EXPECT_EQ(histogram, expected);

  // The scene leaves the fifth globe's arguments in the shared variables.
  const ShowVars& v = f.show.vars;
  EXPECT_EQ((Four{int{v.colour}, int{v.centre_x}, int{v.centre_y}, int{v.radius}}),
            (Four{123, 255, 50, 10}));
  EXPECT_EQ(v.step, 0.3f);
}

}  // namespace
}  // namespace outro
