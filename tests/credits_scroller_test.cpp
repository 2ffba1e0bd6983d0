// The credits scroller through the whole show: the screens at its pauses and at its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "offscreen/offscreen_run.h"
#include "show/show.h"
#include "snapshot_reading.h"
#include "temp_folder.h"

namespace outro {
namespace {

using testing::TempFolder;

const std::string kHeading = "WE would really really really like to thank:";
constexpr int kRows = 30;

// One show with the credits file `name` holding `bytes`; keeps its snapshots.
struct ScrollerRun {
  // The whole show runs inside the constructor, so the credits must be written first. The folders
  // are members and live as long as the run, because the screens are read from their PNG files
  // only when a test asks for them.
  ScrollerRun(const std::string& name, const std::string& bytes) {
    credits.write(name, bytes);
    OffscreenOptions options;
    options.credits_directory = credits.path();
    options.snapshot_directory = snapshots.path();
    result = run_offscreen(options);
    pauses = testing::snapshots_labelled(result.snapshots, "credits-pause");
  }
  std::vector<std::string> rows(const std::string& snapshot) const {
    return testing::read_640x480_text_rows(snapshots.path() / (snapshot + ".png"));
  }
  // The screen at the pause after entry n (n = 0: the pause after the heading).
  std::vector<std::string> after_entry(std::size_t n) const { return rows(pauses.at(n)); }
  std::vector<std::string> at_end() const {
    const std::vector<std::string> end = testing::snapshots_labelled(result.snapshots, "credits-end");
    // Anything but exactly one end snapshot gives an empty list, which never equals a 30-row
    // screen, so the comparison fails instead of reading a wrong picture.
    return end.size() == 1 ? rows(end[0]) : std::vector<std::string>{};
  }

  TempFolder credits, snapshots;
  OffscreenResult result;
  std::vector<std::string> pauses;
};

// A screen of 30 rows with the given rows filled.
std::vector<std::string> screen(std::initializer_list<std::pair<int, std::string>> rows) {
  std::vector<std::string> s(kRows, "");
  // Rows are numbered from 1 as on the screen, hence the - 1. Rows not named are expected empty.
  for (const auto& [row, text] : rows) s[row - 1] = text;
  return s;
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

TEST(CreditsScroller, FinalScreens) {
  const std::string eighty = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH";
  const std::string hundred = eighty + "IJKLMNOPQRSTUVWXYZ!#";
  // The wrap cases depend on this text filling a row exactly.
  ASSERT_EQ(eighty.size(), 80u);
  // The end screen shows what is left on row 1 after the last scroll. A line of 100 characters
  // wraps and leaves its last 20 there, while one of exactly 80 leaves nothing.
  const struct {
    const char* what;
    const char* name;
    std::string bytes;
    int lines;
    std::vector<std::string> end;
  } cases[] = {
      {"one line", kCreditsFileName, "X\r\n", 1, screen({{1, "X"}})},
      {"name in capitals", "SURPRI~1.TXT", "X", 1, screen({{1, "X"}})},
      {"last line of 80 characters", kCreditsFileName, crlf_lines({"A", eighty}), 2, screen({})},
      {"last line of 100 characters", kCreditsFileName, crlf_lines({"A", hundred}), 2,
       screen({{1, hundred.substr(80)}})},
      {"empty last line", kCreditsFileName, "A\r\n\r\n", 2, screen({})},
      {"tab and LF show as glyphs", kCreditsFileName, "a\tb\nc", 1, screen({{1, "a\tb\nc"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScrollerRun run(c.name, c.bytes);
    ASSERT_EQ(run.result.outcome.exit_status, 0) << run.result.outcome.error_line;
    ASSERT_TRUE(run.result.snapshots_written) << run.result.snapshots_written.error().message;
    // The heading's pause, one per entry (L lines and 28 empty entries), the final 2 s.
    ASSERT_EQ(run.pauses.size(), static_cast<std::size_t>(1 + c.lines + 28 + 1));
    EXPECT_EQ(run.after_entry(0), screen({{1, kHeading}}));
    // The screen after the last empty entry must stay unchanged through the final pause and the
    // end.
    EXPECT_EQ(run.after_entry(c.lines + 28), c.end);
    EXPECT_EQ(run.rows(run.pauses.back()), c.end);
    EXPECT_EQ(run.at_end(), c.end);
  }
}

TEST(CreditsScroller, HeadingLeavesAtTheSeventhEntry) {
  const ScrollerRun run(kCreditsFileName, "X\r\n");
  ASSERT_EQ(run.pauses.size(), 31u);
  // The first entry goes to row 24, and entry n to row 23 + n until scrolling starts.
  EXPECT_EQ(run.after_entry(1), screen({{1, kHeading}, {24, "X"}}));
  EXPECT_EQ(run.after_entry(6), screen({{1, kHeading}, {24, "X"}}));
  // Entry 7 reaches row 30, the last one, so its line end scrolls the screen: the heading leaves
  // row 1 and X moves from row 24 to 23.
  EXPECT_EQ(run.after_entry(7), screen({{23, "X"}}));
}

TEST(CreditsScroller, FortyLinesScrollSixtyTwoTimes) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 40; ++i) lines.push_back("credit line " + std::to_string(i));
  const ScrollerRun run(kCreditsFileName, crlf_lines(lines));
  // The heading's pause, 40 lines with 28 empty entries, and the final pause.
  ASSERT_EQ(run.pauses.size(), 1u + 68u + 1u);
  // After entry n, line m stands on row 23 + m - (scrolls so far), one scroll per entry from the 7th.
  for (int n = 1; n <= 68; ++n) {
    std::vector<std::string> expected(kRows, "");
    if (n <= 6) expected[0] = kHeading;
    const int scrolls = n > 6 ? n - 6 : 0;
    // Entries 41 to 68 are empty: they scroll the screen but add no text, so no more than 40 lines
    // are looked for.
    for (int m = 1; m <= std::min(n, 40); ++m) {
      const int row = 23 + m - scrolls;
      if (row >= 1) expected[row - 1] = lines[m - 1];
    }
    EXPECT_EQ(run.after_entry(n), expected) << "after entry " << n;
  }
  EXPECT_EQ(run.at_end(), screen({{1, "credit line 40"}}));
}

TEST(CreditsScroller, EightyCharacterLineIsFollowedByAnEmptyRow) {
  const std::string eighty(80, 'B');
  const ScrollerRun run(kCreditsFileName, crlf_lines({"A", eighty, "C"}));
  ASSERT_GE(run.pauses.size(), 4u);
  // The 80 characters fill row 25 and move the cursor to row 26. The line end then moves it on to
  // row 27, so row 26 stays empty and C follows there.
  EXPECT_EQ(run.after_entry(3), screen({{1, kHeading}, {24, "A"}, {25, eighty}, {27, "C"}}));
}

TEST(CreditsScroller, ShippedCreditsFileRunsToTheEnd) {
  TempFolder snapshots;
  OffscreenOptions options;
  options.credits_directory = OUTRO_SOURCE_DIR "/data";
  const OffscreenResult result = run_offscreen(options);
  // Only the exit status is checked, so the text of the shipped file may change as long as it
  // still loads and runs through.
  EXPECT_EQ(result.outcome.exit_status, 0) << result.outcome.error_line;
}

}  // namespace
}  // namespace outro
