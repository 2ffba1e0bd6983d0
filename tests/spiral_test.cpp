// The line spiral: the reference lines against the figures of the rules, then the scene's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "scene_references.h"
#include "show_fixture.h"

namespace outro {
namespace {

using reference::SpiralLine;
using Four = std::array<int, 4>;

TEST(SpiralReference, CountsAndSpansFollowTheLoopAndWrapRules) {
  const std::vector<SpiralLine> lines = reference::spiral_lines(11);
  ASSERT_EQ(lines.size(), 34897u);
  EXPECT_EQ(lines.back().t, 349.990264892578125f);
  EXPECT_EQ(lines[32756].k, 32767);
  EXPECT_EQ(lines[32757].k, -32768);
  EXPECT_EQ(lines.back().k, -30629);

  int off_screen = 0, colour_0 = 0;
  int min_x = 1 << 20, max_x = -(1 << 20), min_y = 1 << 20, max_y = -(1 << 20);
  for (const SpiralLine& l : lines) {
    off_screen += l.x2 < 0 || l.x2 > 639 || l.y2 < 0 || l.y2 > 479;
    colour_0 += (l.k & 15) == 0;
    min_x = std::min(min_x, l.x2), max_x = std::max(max_x, l.x2);
    min_y = std::min(min_y, l.y2), max_y = std::max(max_y, l.y2);
    EXPECT_TRUE(l.x2 != 320 || l.y2 != 240) << "a line shrank to a point";
  }
  EXPECT_EQ(off_screen, 4578);
  EXPECT_EQ(colour_0, 2181);
  EXPECT_EQ((Four{min_x, max_x, min_y, max_y}), (Four{-29, 669, -109, 590}));

  const struct {
    int line, k, x2, y2, colour;
  } known[] = {
      {1, 11, 320, 239, 11},         {2, 12, 321, 239, 12},        {3, 13, 321, 240, 13},
      {4, 14, 320, 241, 14},         {5, 15, 319, 241, 15},        {6, 16, 319, 240, 0},
      {32757, 32767, 643, 302, 15},  {32758, -32768, 443, -65, 0}, {32759, -32767, 643, 178, 1},
      {34897, -30629, 335, 590, 11},
  };
  for (const auto& c : known) {
    const SpiralLine& l = lines[c.line - 1];
    EXPECT_EQ((Four{l.k, l.x2, l.y2, l.k & 15}), (Four{c.k, c.x2, c.y2, c.colour})) << "line " << c.line;
  }
}

TEST(SpiralReference, ClipAndRasterMatchTheLineRules) {
  const struct {
    reference::Segment in, out;
  } clips[] = {{{320, 240, 960, 560}, {320, 240, 639, 400}}, {{320, 240, 30, 590}, {320, 240, 122, 479}}};
  for (const auto& c : clips) {
    reference::Segment s = c.in;
    ASSERT_TRUE(reference::clip(s));
    EXPECT_EQ((Four{s.x1, s.y1, s.x2, s.y2}), (Four{c.out.x1, c.out.y1, c.out.x2, c.out.y2}));
  }
  std::vector<std::pair<int, int>> forward, backward;
  reference::raster({0, 0, 2, 1}, [&](int x, int y) { forward.emplace_back(x, y); });
  reference::raster({2, 1, 0, 0}, [&](int x, int y) { backward.emplace_back(x, y); });
  const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 1}, {2, 1}};
  EXPECT_EQ(forward, expected);
  EXPECT_EQ(backward, expected);
}

std::array<int, 16> histogram(const std::uint8_t* pixels, std::size_t count) {
  std::array<int, 16> h{};
  for (std::size_t i = 0; i < count; ++i) ++h[pixels[i] & 15];
  return h;
}

TEST(SceneSpiral, DrawsTheWholeReferencePictureAfterTwoSecondsOnABlankScreen) {
  testing::ShowFixture f;
  f.show.vars.k = 11;
  bool blank_at_pause = false;
  std::uint32_t ticks_at_pause = 0;
  f.watcher.on_pause = [&](const Show& show) {
    const auto& planar = show.machine.vga().planar();
    blank_at_pause = std::all_of(planar.begin(), planar.end(), [](std::uint8_t p) { return p == 0; });
    ticks_at_pause = f.machine.tick_count();
  };
  f.vga().planar().fill(9);  // the mode switch must clear this

  scene_spiral(f.show);

  EXPECT_EQ(f.watcher.pauses, 1);
  EXPECT_TRUE(blank_at_pause);
  EXPECT_EQ(f.machine.tick_count() - ticks_at_pause, 36u);
  EXPECT_EQ(f.vga().mode(), BiosMode::planar640x480);
  EXPECT_EQ(f.show.display.current_mode(), ScreenMode::vga640x480);
  EXPECT_EQ(f.show.vars.k, -30628);

  const std::vector<std::uint8_t> expected = reference::spiral_picture(reference::spiral_lines(11));
  const auto& planar = f.vga().planar();
  EXPECT_EQ(histogram(planar.data(), planar.size()), histogram(expected.data(), expected.size()));
  int differing = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) differing += planar[i] != expected[i];
  EXPECT_EQ(differing, 0);
}

TEST(SceneSpiral, StartsFromTheCounterItIsGiven) {
  // The angle and colour counter comes from the scene before; any other start draws another picture.
  testing::ShowFixture f;
  f.show.vars.k = 32000;  // wraps after 768 lines
  scene_spiral(f.show);
  EXPECT_EQ(f.show.vars.k, static_cast<std::int16_t>(32000 + 34897 - 65536));
  const std::vector<std::uint8_t> expected = reference::spiral_picture(reference::spiral_lines(32000));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), f.vga().planar().begin()));
}

}  // namespace
}  // namespace outro
