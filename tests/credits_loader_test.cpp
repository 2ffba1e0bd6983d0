// The credits loader on its own: line ends, Ctrl-Z, bytes kept as stored, the trailing empty entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run_time_error_of.h"
#include "show/show.h"
#include "show_fixture.h"
#include "temp_folder.h"

namespace outro {
namespace {

using testing::ShowFixture;
using testing::TempFolder;
using namespace std::string_literals;

// Loads `bytes` as the credits file and returns the first L + 1 entries; checks the list's shape.
std::vector<std::string> load(const std::string& bytes, std::size_t lines_expected) {
  TempFolder folder;
  folder.write(kCreditsFileName, bytes);
  ShowFixture f;
  f.show.options.credits_directory = folder.path();
  load_credits(f.show);
  // A successful load must close the file too, not just a failing one.
  EXPECT_FALSE(f.show.credits_file.is_open());
  const ShowVars& vars = f.show.vars;
  // Entry 0 counts as well. For "A\r\nB\r\n" L is 2, so the count is 3 and the list has 31
  // entries: 0 empty, 1 and 2 the lines, 3 to 30 empty.
  EXPECT_EQ(vars.credit_count, static_cast<int>(lines_expected) + 1);
  EXPECT_EQ(vars.credit_lines.size(), lines_expected + 29);  // indices 0 .. L + 28
  for (std::size_t i = lines_expected + 1; i < vars.credit_lines.size(); ++i) EXPECT_EQ(vars.credit_lines[i], "") << i;
  // The checks above do not stop the test, so a list that came out too short must not push the
  // copied range past its end.
  const std::size_t shown = std::min(vars.credit_lines.size(), lines_expected + 1);
  return {vars.credit_lines.begin(), vars.credit_lines.begin() + static_cast<std::ptrdiff_t>(shown)};
}

TEST(CreditsLoader, LineEndsCtrlZAndBytesAsStored) {
  // With its CR this line fills the 128-byte buffer exactly, so the LF arrives as the first byte
  // of the next one and must still be taken as part of the line end.
  const std::string long_a(127, 'a');
  // Literals are split after \x1a where a hex digit such as B follows, because the escape would
  // swallow it. The s suffix keeps the text after an embedded zero byte.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // entries 1 .. L
  } cases[] = {
      {"CR LF ends", "A\r\nB\r\n", {"A", "B"}},
      {"last line without line end", "A\r\nB", {"A", "B"}},
      {"Ctrl-Z after the last line end", "A\r\nB\r\n\x1a", {"A", "B"}},
      {"empty line", "A\r\n\r\n", {"A", ""}},
      {"Ctrl-Z ends the data", "A\x1a" "B\r\nC", {"A"}},
      {"CR alone ends a line", "A\rB", {"A", "B"}},
      {"LF alone is text", "A\nB\n", {"A\nB\n"}},
      {"LF after CR LF is text", "A\r\n\nB", {"A", "\nB"}},
      {"CR CR is an empty line", "A\r\rB", {"A", "", "B"}},
      {"control bytes, high bytes and spaces kept", "  \t\0\x7f\xff x  \r\n"s, {"  \t\0\x7f\xff x  "s}},
      {"CR LF split over the 128-byte buffer", long_a + "\r\nB", {long_a, "B"}},
      {"Ctrl-Z first in the second buffer", std::string(128, 'z') + "\x1a" "ignored", {std::string(128, 'z')}},
      {"lone CR at the very end", "A\r", {"A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Entry 0 holds no line and is expected empty, so the lines of a case start at index 1.
    std::vector<std::string> expected{""};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(load(c.bytes, c.lines.size()), expected);
  }
}

TEST(CreditsLoader, NameMatchedWithoutRegardToCase) {
  for (const char* name : {"SURPRI~1.TXT", "Surpri~1.Txt"}) {
    TempFolder folder;
    folder.write(name, "found\r\n");
    ShowFixture f;
    f.show.options.credits_directory = folder.path();
    load_credits(f.show);
    // This has to stop the test on failure, since the next line indexes the list.
    ASSERT_EQ(f.show.vars.credit_count, 2) << name;
    EXPECT_EQ(f.show.vars.credit_lines[1], "found") << name;
  }
}

TEST(CreditsLoader, LongestLineAndMostLines) {
  // 32,750 bytes is the longest line accepted; one byte more is the error 15 case further down.
  const std::string longest(32750, 'L');
  EXPECT_EQ(load(longest + "\r\n", 1)[1], longest);

  std::string most;
  // Line n holds the digit (n - 1) % 10, so a lost or doubled line shows in the last one: 32,738 %
  // 10 is 8. With the 28 empty entries the highest index is 32,739 + 28 = 32,767.
  for (int i = 0; i < 32739; ++i) most += std::to_string(i % 10) + "\r\n";
  const std::vector<std::string> lines = load(most, 32739);  // highest index 32,767
  EXPECT_EQ(lines[1], "0");
  EXPECT_EQ(lines[32739], "8");
}

RunTimeError load_failure(const TempFolder& folder) {
  ShowFixture f;
  f.show.options.credits_directory = folder.path();
  const auto error = testing::run_time_error_of([&] { load_credits(f.show); });
  EXPECT_TRUE(error.has_value()) << "load_credits returned";
  EXPECT_FALSE(f.show.credits_file.is_open());
  EXPECT_TRUE(f.show.vars.credit_lines.empty());  // no partial list
  // The checks above let the test go on, so a load that wrongly succeeds yields a default error
  // for the caller to compare.
  return error.value_or(RunTimeError{});
}

TEST(CreditsLoader, FailuresCloseTheFileAndLeaveNoList) {
  std::string lines_32740, lines_32768;
  // One line more than the most that load: 32,740 + 28 = 32,768, just past the highest index.
  for (int i = 0; i < 32740; ++i) lines_32740 += "x\r\n";
  // These lines end in CR alone, which also counts as a line end. Their number is one more than a
  // signed 16-bit counter holds.
  for (int i = 0; i < 32768; ++i) lines_32768 += "x\r";
  std::string lines_of_32700;  // 1,100 of them: 36 MB
  // Each line stays below the 32,750-byte limit and 1,100 lines are far below the line limit, so
  // only the total can fail: 1,100 * 32,702 = 35,972,200 bytes against 33,554,432.
  for (int i = 0; i < 1100; ++i) lines_of_32700 += std::string(32700, 'x') + "\r\n";
  const struct {
    const char* what;
    std::string bytes;
    int number;
    std::uint32_t site;  // the pgm-ctr number of the report
  } cases[] = {
      {"empty file", "", 62, 1405},
      {"Ctrl-Z first",
       "\x1a"
       "A\r\n",
       62, 1405},
      {"line of 32,751 bytes", std::string(32751, 'L') + "\r\n", 15, 1421},
      {"long line after short ones", "a\r\nb\r\n" + std::string(40000, 'L'), 15, 1421},
      {"32,740 lines: the empty entries pass index 32,767", lines_32740, 9, 1493},
      {"32,768 lines: the line counter wraps", lines_32768, 9, 1467},
      {"more than 32 MiB", lines_of_32700, 7, 1421},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.write(kCreditsFileName, c.bytes);
    const RunTimeError error = load_failure(folder);
    EXPECT_EQ(error.number(), c.number);
    // The site tells apart failures with the same number: both error 9 cases differ only here.
    EXPECT_EQ(error.position(), c.site);
  }
}

}  // namespace
}  // namespace outro
