// The power-off finale: fill, bars, the 30 collapse runs, the fading dot and the final text screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "show_fixture.h"

namespace outro {
namespace {

constexpr ErrorSite kSite{1};  // the position the calls under test report errors at

constexpr std::uint8_t kWhite = 31, kBlack = 16, kHiddenMarker = 0xA5;
constexpr int kRow200 = 200 * 320;       // first byte of the hidden row plot_pixel reaches
constexpr int kBeyondRow200 = 201 * 320;  // plot_pixel never stores from here on

// The runs of the 30 collapse passes: ascending left run, descending right run (columns).
constexpr std::array<std::array<int, 4>, 30> kRuns = {{
    {0, 10, 320, 310},    {10, 20, 310, 300},   {20, 29, 300, 291},   {29, 38, 291, 282},   {38, 47, 282, 273},
    {47, 55, 273, 265},   {55, 63, 265, 257},   {63, 71, 257, 249},   {71, 78, 249, 242},   {78, 85, 242, 235},
    {85, 92, 235, 228},   {92, 99, 228, 221},   {99, 105, 221, 215},  {105, 110, 215, 210}, {110, 116, 210, 204},
    {116, 121, 204, 199}, {121, 126, 199, 194}, {126, 130, 194, 190}, {130, 134, 190, 186}, {134, 138, 186, 182},
    {138, 142, 182, 178}, {142, 145, 178, 175}, {145, 148, 175, 172}, {148, 150, 172, 170}, {150, 153, 170, 167},
    {153, 154, 167, 166}, {154, 156, 166, 164}, {156, 157, 164, 163}, {157, 158, 163, 162}, {158, 159, 162, 161},
}};

TEST(CollapseRuns, TableFollowsFromSingleUpdatesAndExtendedEnds) {
  float width = 10, left = 0, right = 320;
  for (const auto& run : kRuns) {
    const auto ends = std::array<int, 4>{
        static_cast<int>(std::nearbyint(static_cast<long double>(left))),
        static_cast<int>(std::nearbyint(static_cast<long double>(width) + left)),
        static_cast<int>(std::nearbyint(static_cast<long double>(right))),
        static_cast<int>(std::nearbyint(static_cast<long double>(right) - width))};
    EXPECT_EQ(ends, run);
    left = static_cast<float>(static_cast<long double>(left) + width);
    right = static_cast<float>(static_cast<long double>(right) - width);
    width = static_cast<float>(static_cast<long double>(width) - 0.325f);
  }
}

// The visible picture expected after `passes` collapse passes: black but for the rest of row 100.
std::vector<std::uint8_t> after_collapse(int passes) {
  std::vector<std::uint8_t> picture(kLinearVisibleBytes, kBlack);
  std::fill_n(picture.begin() + 100 * 320, 320, kWhite);
  for (int p = 0; p < passes; ++p) {
    const auto& run = kRuns[p];
    for (int x = run[0]; x <= run[1]; ++x) picture[100 * 320 + x] = kBlack;
    for (int x = std::min(run[2], 319); x >= run[3]; --x) picture[100 * 320 + x] = kBlack;
  }
  return picture;
}

struct Finale : ::testing::Test {
  void SetUp() override {
    // The state the globes leave: 640x480 in the services' books, mode 13h on the hardware.
    f.show.display.set_screen_mode(ScreenMode::vga640x480, kSite);
    f.vga().set_mode(BiosMode::linear320x200);
    auto& window = f.vga().linear();
    for (int i = 0; i < kLinearVisibleBytes; ++i) window[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 118 : 0);
    std::fill(window.begin() + kBeyondRow200, window.end(), kHiddenMarker);
    f.watcher.on_pause = [this](const Show& show) {
      const auto& w = show.machine.vga().linear();
      windows.emplace_back(w.begin(), w.end());
      ticks.push_back(f.machine.tick_count());
    };
    start_ticks = f.machine.tick_count();
    scene_power_off(f.show);
  }
  static std::vector<std::uint8_t> visible(const std::vector<std::uint8_t>& w) {
    return {w.begin(), w.begin() + kLinearVisibleBytes};
  }

  testing::ShowFixture f;
  std::vector<std::vector<std::uint8_t>> windows;  // the 64 KiB window at each pause
  std::vector<std::uint32_t> ticks;
  std::uint32_t start_ticks = 0;
};

TEST_F(Finale, PausesSeeFillCollapseAndFadeAndNothingLeavesTheWindow) {
  ASSERT_EQ(windows.size(), 1u + 30u + 16u);

  const std::vector<std::uint8_t>& filled = windows[0];
  EXPECT_EQ(visible(filled), std::vector<std::uint8_t>(kLinearVisibleBytes, kWhite)) << "white fill";
  EXPECT_TRUE(std::all_of(filled.begin() + kRow200, filled.begin() + kBeyondRow200, [](auto p) { return p == kWhite; }))
      << "row 200 is stored into hidden memory";

  for (int pass = 1; pass <= 30; ++pass)
    EXPECT_EQ(visible(windows[pass]), after_collapse(pass)) << "after collapse pass " << pass;
  const std::vector<std::uint8_t> last = visible(windows[30]);
  EXPECT_EQ(std::count(last.begin(), last.end(), kWhite), 1);
  EXPECT_EQ(last[100 * 320 + 160], kWhite) << "the dot at (160, 100)";

  for (int step = 0; step < 16; ++step) {
    std::vector<std::uint8_t> expected = after_collapse(30);
    expected[100 * 320 + 160] = static_cast<std::uint8_t>(kWhite - step);
    EXPECT_EQ(visible(windows[31 + step]), expected) << "fading dot, store " << step + 1;
  }

  for (const auto& w : windows) {
    EXPECT_TRUE(std::all_of(w.begin() + kBeyondRow200, w.end(), [](auto p) { return p == kHiddenMarker; }));
    if (&w != &windows[0]) {
      EXPECT_TRUE(std::all_of(w.begin() + kRow200, w.begin() + kBeyondRow200, [](auto p) { return p == kBlack; }));
    }
  }
}

TEST_F(Finale, PausesLastTheirTicks) {
  std::vector<std::uint32_t> lengths;
  for (std::size_t i = 0; i < ticks.size(); ++i)
    lengths.push_back((i + 1 < ticks.size() ? ticks[i + 1] : f.machine.tick_count()) - ticks[i]);
  std::vector<std::uint32_t> expected = {36};
  expected.insert(expected.end(), 30, 1);
  expected.insert(expected.end(), 16, 2);
  EXPECT_EQ(lengths, expected);
  EXPECT_EQ(f.machine.tick_count() - start_ticks, 36u + 30u + 32u);
}

TEST_F(Finale, EndsOnTheTextScreenWithPowerFailure) {
  EXPECT_EQ(f.vga().mode(), BiosMode::text80x25);
  EXPECT_EQ(f.show.display.current_mode(), ScreenMode::text80x25);
  EXPECT_EQ(f.show.display.rows(), 25);
  const std::string first = "POWER FAILURE...";
  EXPECT_EQ(f.text_row(1), first + std::string(kTextColumns - first.size(), ' '));
  for (int r = 2; r <= kTextRows; ++r) EXPECT_EQ(f.text_row(r), std::string(kTextColumns, ' ')) << "row " << r;
  for (const TextCell& cell : f.vga().text()) EXPECT_EQ(cell.attribute, 7);
  EXPECT_EQ(f.show.display.cursor_row(), 2);
  EXPECT_EQ(f.show.display.cursor_column(), 1);
  EXPECT_EQ(f.vga().cursor(), (CursorPosition{1, 0}));
  EXPECT_FALSE(f.vga().cursor_shape().visible()) << "the end sequence, not the scene, shows the cursor again";
}

}  // namespace
}  // namespace outro
