// The show's settings: each spelling read alike from outro's environment and outro-render's options,
// and outro refusing a bad value with one line and status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "child_process.h"
#include "host/show_settings.h"
#include "pipeline/scale_rule.h"
#include "temp_folder.h"

namespace outro {
namespace {

namespace fs = std::filesystem;

// One spelling of a setting and the value it gives; none: refused.
template <typename T>
struct Spelling {
  const char* text;
  std::optional<T> value;
};

// Reads every spelling from both sources: the same value, or the same refusal worded for each.
template <typename T, typename Read>
void expect_spellings(const SettingName& setting, const std::vector<Spelling<T>>& spellings, Read read) {
  for (const Spelling<T>& s : spellings) {
    for (const SettingSource source : {SettingSource::environment, SettingSource::command_line}) {
      SCOPED_TRACE(std::string(s.text) + (source == SettingSource::environment ? " in the environment" : " as option"));
      const HostResult<T> got = read(s.text, source);
      ASSERT_EQ(got.ok(), s.value.has_value()) << (got.ok() ? "" : got.error().message);
      if (got.ok()) {
        EXPECT_EQ(*got, *s.value);
      } else {
        EXPECT_EQ(got.error().message, refusal(setting, source, s.text).message);
      }
    }
  }
}

TEST(ShowSettings, StartTicksAreDecimalDigitsBelowADay) {
  expect_spellings<std::uint32_t>(kStartTicksSetting,
                                  {{"0", 0},
                                   {"1573039", 1573039},
                                   {"00000001", 1},
                                   {"0000001", 1},
                                   {"000000000000000000000000786520", 786520},
                                   {"1573040", std::nullopt},
                                   {"4294967297", std::nullopt},
                                   {"99999999999999999999999", std::nullopt},
                                   {"-1", std::nullopt},
                                   {"+1", std::nullopt},
                                   {" 1", std::nullopt},
                                   {"1 ", std::nullopt},
                                   {"1e3", std::nullopt},
                                   {"0x10", std::nullopt},
                                   {"", std::nullopt}},
                                  read_start_ticks);
}

TEST(ShowSettings, SpeedIsMaxOrAPositiveWholeNumber) {
  expect_spellings<std::uint64_t>(kSpeedSetting,
                                  {{"max", 0},
                                   {"1", 1},
                                   {"1500000", 1500000},
                                   {"0003000", 3000},
                                   {"18446744073709551615", 18446744073709551615u},
                                   {"18446744073709551616", std::nullopt},
                                   {"0", std::nullopt},
                                   {"00", std::nullopt},
                                   {"MAX", std::nullopt},
                                   {"fast", std::nullopt},
                                   {"-5", std::nullopt},
                                   {"+5", std::nullopt},
                                   {"1.5", std::nullopt},
                                   {"", std::nullopt}},
                                  read_speed);
}

TEST(ShowSettings, HoldCrtAndLoopAreZeroOrOne) {
  const Spelling<bool> spellings[] = {{"0", false},           {"1", true},           {"false", std::nullopt},
                                      {"no", std::nullopt},   {"00", std::nullopt},  {" 0", std::nullopt},
                                      {"01", std::nullopt},   {"true", std::nullopt}, {"yes", std::nullopt},
                                      {"2", std::nullopt},    {"", std::nullopt}};
  for (const SettingName& setting : {kHoldSetting, kCrtSetting, kLoopSetting}) {
    for (const Spelling<bool>& s : spellings) {
      SCOPED_TRACE(::testing::Message() << setting.variable << "=" << s.text);
      const HostResult<bool> got = read_on_off(setting, s.text, SettingSource::environment);
      ASSERT_EQ(got.ok(), s.value.has_value());
      if (got.ok()) {
        EXPECT_EQ(*got, *s.value);
      } else {
        EXPECT_EQ(got.error().message,
                  std::string(setting.variable) + " must be 0 or 1, not \"" + std::string(s.text) + "\"");
      }
    }
  }
  EXPECT_EQ(read_on_off(kCrtSetting, "on", SettingSource::url).error().message,
            "the URL's crt must be 0 or 1, not \"on\"");
  EXPECT_EQ(read_on_off(kLoopSetting, "yes", SettingSource::url).error().message,
            "the URL's loop must be 0 or 1, not \"yes\"");
}

TEST(ShowSettings, AWordSettingTakesTheWordsOfItsTableExactly) {
  for (const auto& [word, value] : kDisplayWords) {
    SCOPED_TRACE(word);
    const HostResult<DisplayChoice> got = read_word(kDisplaySetting, kDisplayWords, word, SettingSource::environment);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, value);
  }
  for (const std::string_view text : {"", "Window", "window ", "automatic", "gpu"}) {
    SCOPED_TRACE(text);
    const HostResult<DisplayChoice> got = read_word(kDisplaySetting, kDisplayWords, text, SettingSource::environment);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message,
              "OUTRO_DISPLAY must be window, terminal or offscreen, not \"" + std::string(text) + "\"");
  }
  EXPECT_EQ(*read_word(kRendererSetting, kRendererWords, "software", SettingSource::environment),
            WindowRenderer::software);
  // The refusal's list follows the table.
  static_assert(lists_words("a, b or c", std::array<SettingWord<int>, 3>{{{"a", 1}, {"b", 2}, {"c", 3}}}));
  static_assert(lists_words("a or b", std::array<SettingWord<int>, 2>{{{"a", 1}, {"b", 2}}}));
  static_assert(!lists_words("a, b, c", std::array<SettingWord<int>, 3>{{{"a", 1}, {"b", 2}, {"c", 3}}}));
  static_assert(!lists_words("a or b", std::array<SettingWord<int>, 3>{{{"a", 1}, {"b", 2}, {"c", 3}}}));
}

// The scale rule takes its table's words exactly, and its refusal lists them.
TEST(ShowSettings, TheScaleRuleIsOneOfItsWords) {
  static_assert(lists_words(kScaleSetting.expected, kScaleRuleWords));
  EXPECT_EQ(*read_word(kScaleSetting, kScaleRuleWords, "fit", SettingSource::environment), ScaleRule::fit);
  EXPECT_EQ(*read_word(kScaleSetting, kScaleRuleWords, "integer", SettingSource::environment), ScaleRule::integer);
  EXPECT_EQ(*read_word(kScaleSetting, kScaleRuleWords, "nearest", SettingSource::environment), ScaleRule::nearest);
  for (const char* text : {"", "Fit", "fit ", "int", "whole", "1"})
    EXPECT_FALSE(read_word(kScaleSetting, kScaleRuleWords, text, SettingSource::environment).ok()) << text;
  EXPECT_EQ(read_word(kScaleSetting, kScaleRuleWords, "smooth", SettingSource::url).error().message,
            "the URL's scale must be fit, integer or nearest, not \"smooth\"");
}

TEST(ShowSettings, WindowIdsAreHexOrDecimalAndNeverZero) {
  const Spelling<std::uint32_t> spellings[] = {
      {"0x1a00003", 0x1a00003},     {"0X1A00003", 0x1a00003},    {"27262979", 27262979},
      {"0xffffffff", 0xffffffffu},  {"4294967295", 4294967295u}, {"0x100000000", std::nullopt},
      {"4294967296", std::nullopt}, {"0", std::nullopt},         {"0x0", std::nullopt},
      {"0x", std::nullopt},         {"x12", std::nullopt},       {"0x12g", std::nullopt},
      {"-5", std::nullopt},         {" 12", std::nullopt},       {"", std::nullopt}};
  for (const Spelling<std::uint32_t>& s : spellings) {
    SCOPED_TRACE(s.text);
    const HostResult<std::uint32_t> got = read_window_id(s.text, SettingSource::command_line);
    ASSERT_EQ(got.ok(), s.value.has_value());
    if (got.ok()) {
      EXPECT_EQ(*got, *s.value);
    } else {
      EXPECT_EQ(got.error().message, "--window-id must be a window id in hex (0x...) or decimal digits, not \"" +
                                         std::string(s.text) + "\"");
    }
  }
  EXPECT_EQ(read_window_id("none", SettingSource::environment).error().message,
            "XSCREENSAVER_WINDOW must be a window id in hex (0x...) or decimal digits, not \"none\"");
}

TEST(ShowSettings, RefusalsNameTheSettingAsTheUserGaveItInOneWording) {
  EXPECT_EQ(refusal(kStartTicksSetting, SettingSource::environment, "x").message,
            "OUTRO_START_TICKS must be a tick count from 0 to 1573039, not \"x\"");
  EXPECT_EQ(refusal(kStartTicksSetting, SettingSource::command_line, "x").message,
            "--start-ticks must be a tick count from 0 to 1573039, not \"x\"");
  EXPECT_EQ(refusal(kSpeedSetting, SettingSource::environment, "0").message,
            "OUTRO_SPEED must be pixel stores per second (a whole number from 1 to 18446744073709551615) or max, "
            "not \"0\"");
  EXPECT_EQ(refusal(kSpeedSetting, SettingSource::url, "fast").message,
            "the URL's speed must be pixel stores per second (a whole number from 1 to 18446744073709551615) or max, "
            "not \"fast\"");
}

// The largest speed the message states is taken; one more is refused.
TEST(ShowSettings, TheSpeedsLimitIsTheOneItsMessageStates) {
  EXPECT_EQ(read_speed("18446744073709551615", SettingSource::environment).value(), 18446744073709551615u);
  EXPECT_FALSE(read_speed("18446744073709551616", SettingSource::environment));
}

// A refusal shows the value readably whatever it holds: escaped, and cut with its length said.
TEST(ShowSettings, RefusedValuesAreQuotedEscapedAndCut) {
  const std::string long_value(100'000, '7');
  const struct {
    std::string value;
    std::string shown;
  } cases[] = {
      {"fast", "\"fast\""},
      {std::string("0\0", 2), "\"0\\x00\""},
      {"a \"b\" \\c\td\x7f", "\"a \\\"b\\\" \\\\c\\x09d\\x7f\""},
      {long_value, "\"" + std::string(kShownValueBytes, '7') + "\"... (100000 bytes)"},
      {"\xc3\xa9", "\"\xc3\xa9\""},  // UTF-8 as it is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(quoted_value(c.value), c.shown);
  }
  const std::string line = refusal(kStartTicksSetting, SettingSource::url, std::string("0\0", 2)).message;
  EXPECT_EQ(line.find('\0'), std::string::npos) << "a NUL would end the page's message there";
}

// The README quotes the largest start tick by hand; the settings, the help and the manual pages take
// it from kLargestStartTick.
TEST(ShowSettings, TheReadmeQuotesTheLargestStartTick) {
  std::ifstream readme(std::filesystem::path(OUTRO_SOURCE_DIR) / "README.md");
  std::string row;
  for (std::string line; std::getline(readme, line);)
    if (line.starts_with("| `OUTRO_START_TICKS` |")) row = line;
  EXPECT_NE(row.find("0 to " + std::to_string(kLargestStartTick) + " "), std::string::npos) << row;
}

TEST(ShowSettings, AStartTickSetStartsTheClockOnItsBoundary) {
  EXPECT_EQ(start_ticks_or_now(786520), 786520u);
  EXPECT_EQ(start_clock(7).ticks_at(Nanos(0)), 7u);
  EXPECT_LT(start_ticks_or_now(std::nullopt), kTicksPerDay);
}

const std::string kOutro = OUTRO_BINARY_DIR "/outro";

// outro off-screen at once in its own folder with the settings given on top.
testing::ProgramRun run_outro(const std::map<std::string, std::optional<std::string>>& settings,
                              const std::vector<std::string>& arguments = {}) {
  testing::TempFolder folder;
  folder.write("surpri~1.txt", "A\r\n");
  testing::ChildOptions options;
  options.directory = folder.path();
  options.environment = {{"OUTRO_DISPLAY", "offscreen"}, {"OUTRO_SPEED", "max"}, {"OUTRO_SNAPSHOTS", std::nullopt}};
  for (const auto& [name, value] : settings) options.environment[name] = value;
  std::vector<std::string> argv = {kOutro};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return testing::run_program(argv, folder.path(), options, std::chrono::minutes(5));
}

TEST(OutroSettings, ABadValueIsRefusedWithOneLineAndStatus2) {
  const struct {
    const char* variable;
    const char* value;
    const char* line;
    std::vector<std::string> arguments = {};
  } cases[] = {
      {"OUTRO_HOLD", "false", "outro: OUTRO_HOLD must be 0 or 1, not \"false\"\n"},
      {"OUTRO_LOOP", "on", "outro: OUTRO_LOOP must be 0 or 1, not \"on\"\n"},
      {"XSCREENSAVER_WINDOW",
       "root",
       "outro: XSCREENSAVER_WINDOW must be a window id in hex (0x...) or decimal digits, not \"root\"\n",
       {"-root"}},
      {"XSCREENSAVER_WINDOW",
       "0x2a",
       "outro: --window-id must be a window id in hex (0x...) or decimal digits, not \"0x\"\n",
       {"-root", "--window-id", "0x"}},
      {"OUTRO_HOLD", " 0", "outro: OUTRO_HOLD must be 0 or 1, not \" 0\"\n"},
      {"OUTRO_CRT", "yes", "outro: OUTRO_CRT must be 0 or 1, not \"yes\"\n"},
      {"OUTRO_START_TICKS", "1573040",
       "outro: OUTRO_START_TICKS must be a tick count from 0 to 1573039, not \"1573040\"\n"},
      {"OUTRO_SPEED", "fast",
       "outro: OUTRO_SPEED must be pixel stores per second (a whole number from 1 to 18446744073709551615) or "
       "max, not \"fast\"\n"},
      {"OUTRO_DISPLAY", "tv", "outro: OUTRO_DISPLAY must be window, terminal or offscreen, not \"tv\"\n"},
      {"OUTRO_RENDERER", "vulkan", "outro: OUTRO_RENDERER must be gpu or software, not \"vulkan\"\n"},
      {"OUTRO_MONITOR", "green", "outro: OUTRO_MONITOR must be colour or mono, not \"green\"\n"},
      {"OUTRO_LOOK", "shiny", "outro: OUTRO_LOOK must be sharp or crt, not \"shiny\"\n"},
      {"OUTRO_SCALE", "smooth", "outro: OUTRO_SCALE must be fit, integer or nearest, not \"smooth\"\n"},
      {"OUTRO_SCALE", "FIT", "outro: OUTRO_SCALE must be fit, integer or nearest, not \"FIT\"\n"},
      // The off-screen run plays once: a loop there would do nothing.
      {"OUTRO_LOOP", "1", "outro: OUTRO_LOOP=1 needs a screen: the off-screen run plays the show once\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    const testing::ProgramRun run = run_outro({{c.variable, c.value}}, c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.line);
  }
}

TEST(OutroSettings, AVariableNamedAlmostAsASettingIsNamedWithTheSettingAndTheShowPlays) {
  const testing::ProgramRun run = run_outro({{"OUTRO_SPEEDS", "max"}, {"OUTRO_CRDITS", "."}, {"OUTRO_OTHER", "1"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "outro: OUTRO_CRDITS is no setting and is ignored; OUTRO_CREDITS is one\n"
            "outro: OUTRO_SPEEDS is no setting and is ignored; OUTRO_SPEED is one\n");
}

TEST(SettingNames, AMisspellingIsTheNameAtMostTwoEditsAwayAndASettingItselfIsNone) {
  constexpr std::string_view kNames[] = {"OUTRO_SPEED", "OUTRO_HOLD", "OUTRO_LOOP", "OUTRO_LOOK"};
  const struct {
    std::string_view name;
    std::optional<std::string_view> meant;
  } cases[] = {
      {"OUTRO_SPEEDS", "OUTRO_SPEED"},  {"OUTRO_SPED", "OUTRO_SPEED"}, {"OUTRO_HODL", "OUTRO_HOLD"},
      {"OUTRO_LOOP", std::nullopt},     {"OUTRO_LOOK", std::nullopt},  {"OUTRO_TEST_LABEL", std::nullopt},
      {"OUTRO_SPEEEEED", std::nullopt}, {"outro_loop", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(misspelt_name(c.name, kNames), c.meant);
  }
}

// The terminal names the looks it shows and refuses the others; OUTRO_CRT=1 asks for the monitor
// look only where a face shows it, so the terminal takes it as before.
TEST(OutroSettings, TheTerminalRefusesALookItCannotShowInOneLine) {
  const testing::ProgramRun refused = run_outro({{"OUTRO_DISPLAY", "terminal"}, {"OUTRO_LOOK", "crt"}});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("the terminal shows the look sharp, not crt"), std::string::npos) << refused.err;
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
  // What to do names the look the terminal shows, not a terminal to run it in.
  EXPECT_NE(refused.err.find("in the terminal with OUTRO_LOOK=sharp"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find("in a terminal"), std::string::npos) << refused.err;
  // Standard output is no terminal here: the look was taken, the terminal then not opened.
  const testing::ProgramRun taken = run_outro({{"OUTRO_DISPLAY", "terminal"}, {"OUTRO_CRT", "1"}});
  EXPECT_EQ(taken.status, 2);
  EXPECT_NE(taken.err.find("standard output is not a terminal"), std::string::npos) << taken.err;
}

// A line of 100 KB keeps its start and its end, where the reason is.
TEST(ShowSettings, ALongLineKeepsItsStartAndEnd) {
  const std::string path = "/" + std::string(100'000, 'p') + "/\u00e9";
  const std::string line = readable_line("cannot write " + path + ": File name too long");
  EXPECT_LE(line.size(), kLongestLineBytes + 40);
  EXPECT_TRUE(line.starts_with("cannot write /ppp")) << line;
  EXPECT_TRUE(line.ends_with("pp/\u00e9: File name too long")) << line;
  EXPECT_NE(line.find(" bytes ...] "), std::string::npos) << line;
  EXPECT_EQ(readable_line("short"), "short");
}

// A message line reaches the terminal as text: no control character, no byte a terminal in an
// 8-bit locale takes for one, while whole UTF-8 characters and backslashes stay as they are.
TEST(ShowSettings, AMessageLineEscapesEveryControlAndStrayByte) {
  const struct {
    std::string line;
    std::string shown;
  } cases[] = {
      {"ffmpeg: \x1b]0;title\x07 \x1b[31mred", "ffmpeg: \\x1b]0;title\\x07 \\x1b[31mred"},
      {"tab\there\r", "tab\\x09here\\x0d"},
      {"del\x7f", "del\\x7f"},
      {"c1 \xc2\x9b[31m", "c1 \\xc2\\x9b[31m"},  // U+009B, the one-byte CSI
      {"stray \x9b[31m", "stray \\x9b[31m"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"cut \xe2\x82", "cut \\xe2\\x82"},
      {"lone lead \xc3z", "lone lead \\xc3z"},
      {"\xc2\xa0 \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 C:\\dos",
       "\xc2\xa0 \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 C:\\dos"},
      {std::string("nul\0end", 7), "nul\\x00end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(readable_line(c.line), c.shown);
  }
  const std::string long_line = "\x1b[2J" + std::string(100'000, 'p') + "\x1b[31m: File name too long";
  const std::string cut = readable_line(long_line);
  EXPECT_TRUE(cut.starts_with("\\x1b[2Jppp")) << cut;
  EXPECT_TRUE(cut.ends_with("pp\\x1b[31m: File name too long")) << cut;
}

TEST(OutroSettings, AHugeValueIsCutAndSnapshotsOutsideTheOffScreenRunAreRefused) {
  const testing::ProgramRun huge = run_outro({{"OUTRO_START_TICKS", std::string(100'000, '7')}});
  EXPECT_EQ(huge.status, 2);
  EXPECT_EQ(huge.err, "outro: OUTRO_START_TICKS must be a tick count from 0 to 1573039, not \"" +
                          std::string(kShownValueBytes, '7') + "\"... (100000 bytes)\n");
  const testing::ProgramRun long_path = run_outro({{"OUTRO_SNAPSHOTS", "/missing/" + std::string(100'000, 's')}});
  EXPECT_EQ(long_path.status, 2);
  EXPECT_LE(long_path.err.size(), kLongestLineBytes + 60) << long_path.err.substr(0, 200);
  EXPECT_TRUE(long_path.err.starts_with("outro: OUTRO_SNAPSHOTS: ")) << long_path.err.substr(0, 200);
  for (const std::optional<std::string>& display : {std::optional<std::string>("window"), {"terminal"}, {}}) {
    SCOPED_TRACE(display.value_or("(unset)"));
    const testing::ProgramRun run = run_outro({{"OUTRO_DISPLAY", display}, {"OUTRO_SNAPSHOTS", "shots"}});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "outro: OUTRO_SNAPSHOTS needs OUTRO_DISPLAY=offscreen: snapshots are made off-screen only\n");
  }
}

// A path with escape sequences in a message is shown escaped, never sent to the terminal.
TEST(OutroSettings, ACreditsPathWithEscapeSequencesIsShownEscaped) {
  const testing::ProgramRun run = run_outro({{"OUTRO_CREDITS", "/nowhere/\x1b[31mred\x1b]0;title\x07"}});
  EXPECT_EQ(run.status, 76) << run.err;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("/nowhere/\\x1b[31mred\\x1b]0;title\\x07"), std::string::npos) << run.err;
}

TEST(OutroSettings, LeadingZerosAndHoldZeroAreTaken) {
  const testing::ProgramRun run = run_outro({{"OUTRO_START_TICKS", "00000001"}, {"OUTRO_HOLD", "0"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace outro
