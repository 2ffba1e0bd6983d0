// The detuning bar: the flash columns, the screen at every flash and at the end, k and the pauses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "offscreen/offscreen_run.h"
#include "show/show.h"
#include "show_fixture.h"
#include "snapshot_reading.h"
#include "temp_folder.h"

namespace outro {
namespace {

constexpr ErrorSite kSite{1};  // the position the calls under test report errors at

using testing::ShowFixture;
using testing::TempFolder;

const std::string kTitle = "KORVENT outro for Tremolux 2000...";
const std::string kMessage = "Detuning your soundcard for optimal performance...";

// The bar row in UTF-8 with the full block at `flash` (1..10), or none for 0.
std::string bar_utf8(int flash) {
  std::string row;
  for (int column = 1; column <= 10; ++column) row += column == flash ? "\u2588" : "\u2592";
  return row;
}

TEST(Detuning, FlashColumnsAndScreensForTickCountZero) {
  const std::vector<int> columns = {1, 1, 9, 3, 3, 7, 4,  2, 4, 5, 1, 5, 1, 9, 1, 3, 10, 4, 8,  4,
                                    7, 9, 8, 4, 2, 4, 5,  3, 9, 3, 5, 2, 9, 3, 8, 10, 5, 9, 9,  1,
                                    2, 2, 6, 1, 6, 1, 8,  7, 8, 8, 6, 3, 7, 6, 10, 7, 10, 3, 7, 3};
  TempFolder credits, snapshots;
  credits.write(kCreditsFileName, "X\r\n");
  OffscreenOptions options;
  options.credits_directory = credits.path();
  options.snapshot_directory = snapshots.path();
  const OffscreenResult result = run_offscreen(options);
  ASSERT_EQ(result.outcome.exit_status, 0) << result.outcome.error_line;
  ASSERT_TRUE(result.snapshots_written) << result.snapshots_written.error().message;

  const std::vector<std::string> pauses = testing::snapshots_labelled(result.snapshots, "detuning-pause");
  ASSERT_EQ(pauses.size(), columns.size());
  std::vector<std::string> expected(kTextRows, "");
  expected[0] = kTitle;
  expected[1] = kMessage;
  for (std::size_t i = 0; i < pauses.size(); ++i) {
    expected[2] = bar_utf8(columns[i]);
    EXPECT_EQ(testing::read_text_snapshot(snapshots.path() / (pauses[i] + ".txt")), expected) << "flash " << i + 1;
  }

  expected[2] = bar_utf8(0);
  expected[4] = "Ready to go...";
  const std::vector<std::string> end = testing::snapshots_labelled(result.snapshots, "detuning-end");
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(testing::read_text_snapshot(snapshots.path() / (end[0] + ".txt")), expected);
  // Nothing is snapshot before the first flash or between the last flash and the scene's end.
  ASSERT_GT(result.snapshots.size(), pauses.size());
  EXPECT_EQ(result.snapshots[pauses.size()], end[0]);
}

// The generator's rules, computed here in integers: state * 134775813 + 1, then 1 + floor(10 * rnd).
std::vector<int> flash_columns(std::uint32_t state) {
  std::vector<int> columns;
  for (int i = 0; i < 60; ++i) {
    state = state * 134775813u + 1u;
    columns.push_back(1 + static_cast<int>((std::uint64_t{state >> 1} * 10) >> 31));
  }
  return columns;
}

TEST(Detuning, EveryCellAtEachFlashAndAtTheEnd) {
  ShowFixture f;
  f.show.display.clear_screen();
  f.show.timing.seed_rnd(43200.0L, kSite);  // the seed of tick count 786520
  const std::vector<int> columns = flash_columns(0x4728C000u);
  std::vector<std::vector<TextCell>> bars;
  f.watcher.on_pause = [&](const Show& show) {
    std::vector<TextCell> bar;
    for (int c = 0; c < kTextColumns; ++c) bar.push_back(show.machine.vga().cell(2, c));
    bars.push_back(bar);
  };
  const std::uint32_t start_ticks = f.machine.tick_count();
  scene_detuning(f.show);

  ASSERT_EQ(bars.size(), 60u);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    for (int c = 0; c < kTextColumns; ++c) {
      const std::uint8_t code = c >= 10 ? ' ' : c + 1 == columns[i] ? 219 : 177;
      EXPECT_EQ(bars[i][c], (TextCell{code, 7})) << "flash " << i + 1 << " column " << c + 1;
    }
  }

  const std::string rows[] = {kTitle, kMessage, std::string(10, '\xb1'), "", "Ready to go..."};
  for (int r = 0; r < kTextRows; ++r) {
    for (int c = 0; c < kTextColumns; ++c) {
      const std::string row = r < 5 ? rows[r] : "";
      const auto code = static_cast<std::uint8_t>(c < static_cast<int>(row.size()) ? row[c] : ' ');
      EXPECT_EQ(f.vga().cell(r, c), (TextCell{code, 7})) << "row " << r + 1 << " column " << c + 1;
    }
  }
  EXPECT_EQ(f.show.display.cursor_row(), 6);
  EXPECT_EQ(f.show.display.cursor_column(), 1);
  EXPECT_EQ(f.show.vars.k, 11);
  EXPECT_EQ(f.watcher.pauses, 60);
  EXPECT_EQ(f.machine.tick_count() - start_ticks, 120u);  // two tick boundaries per flash
}

}  // namespace
}  // namespace outro
