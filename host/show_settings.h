// The settings of the show that the programs take, outro from the environment, outro-render from
// its options and the web page from its URL: one reader, one spelling and one message for each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "host/host_result.h"
#include "platform/tick_clock.h"
#include "platform/vga.h"

namespace outro {

// A setting as the two programs name it, and what its value must be.
struct SettingName {
  std::string_view variable;        // outro's environment variable
  std::string_view option;          // outro-render's option; empty where it has none
  std::string_view expected;        // completes "must be ..."
  std::string_view parameter = {};  // the web page's URL parameter; empty where it has none
};

inline constexpr SettingName kStartTicksSetting{"OUTRO_START_TICKS", "--start-ticks", "a tick count from 0 to 1573039",
                                                "ticks"};
// Whether `text` ends with the decimal digits of `number`.
constexpr bool ends_with_number(std::string_view text, std::uint32_t number) {
  do {
    if (text.empty() || text.back() != static_cast<char>('0' + number % 10)) return false;
    text.remove_suffix(1);
    number /= 10;
  } while (number != 0);
  return text.empty() || text.back() < '0' || text.back() > '9';
}
static_assert(ends_with_number(kStartTicksSetting.expected, kLargestStartTick));
inline constexpr SettingName kSpeedSetting{
    "OUTRO_SPEED", "--speed", "pixel stores per second (a whole number from 1 to 18446744073709551615) or max",
    "speed"};
inline constexpr SettingName kHoldSetting{"OUTRO_HOLD", "", "0 or 1"};
inline constexpr SettingName kCrtSetting{"OUTRO_CRT", "--crt", "0 or 1", "crt"};
// The look (pipeline/looks.h, whose registry holds the words); OUTRO_LOOK wins over OUTRO_CRT.
inline constexpr SettingName kLookSetting{"OUTRO_LOOK", "--look", "", "look"};
// How the sharp picture fills the screen: the words of pipeline/scale_rule.h's kScaleRuleWords
// (the pipeline's own table; the launcher checks that this message lists them).
inline constexpr SettingName kScaleSetting{"OUTRO_SCALE", "--scale", "fit, integer or nearest", "scale"};
inline constexpr SettingName kLoopSetting{"OUTRO_LOOP", "", "0 or 1", "loop"};
inline constexpr SettingName kWindowIdSetting{"XSCREENSAVER_WINDOW", "--window-id",
                                              "a window id in hex (0x...) or decimal digits"};

// A setting that takes one of a few words: a word and the value it gives. Its table is the one
// place of its spellings; the reader and the refusal follow it.
template <typename Value>
struct SettingWord {
  std::string_view word;
  Value value;
};

// Whether `expected` lists the words of `table` as a refusal says them: "a, b or c".
template <typename Table>
constexpr bool lists_words(std::string_view expected, const Table& table) {
  const std::size_t count = std::size(table);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view word = table[i].word;
    if (!expected.starts_with(word)) return false;
    expected.remove_prefix(word.size());
    const std::string_view gap = i + 2 < count ? ", " : i + 2 == count ? " or " : "";
    if (!expected.starts_with(gap)) return false;
    expected.remove_prefix(gap.size());
  }
  return expected.empty();
}

// Which face outro opens: by default the window where a display opens, else the terminal.
enum class DisplayChoice { automatic, window, terminal, offscreen };
inline constexpr SettingName kDisplaySetting{"OUTRO_DISPLAY", "", "window, terminal or offscreen"};
inline constexpr std::array<SettingWord<DisplayChoice>, 3> kDisplayWords = {{
    {"window", DisplayChoice::window},
    {"terminal", DisplayChoice::terminal},
    {"offscreen", DisplayChoice::offscreen},
}};
static_assert(lists_words(kDisplaySetting.expected, kDisplayWords));

// The window's way to the screen.
enum class WindowRenderer {
  automatic,  // the GPU where the host has hardware acceleration, else the window surface
  gpu,        // SDL's accelerated renderer (OpenGL), even where it is a software rasteriser
  software,   // the window surface, scaled by the program itself
};
inline constexpr SettingName kRendererSetting{"OUTRO_RENDERER", "", "gpu or software"};
inline constexpr std::array<SettingWord<WindowRenderer>, 2> kRendererWords = {{
    {"gpu", WindowRenderer::gpu},
    {"software", WindowRenderer::software},
}};
static_assert(lists_words(kRendererSetting.expected, kRendererWords));

// The monitor of the emulated PC: colour, or a monochrome analog one, for which the video BIOS sums
// every palette to grey (platform/vga.h).
inline constexpr SettingName kMonitorSetting{"OUTRO_MONITOR", "--monitor", "colour or mono", "monitor"};
inline constexpr std::array<SettingWord<MonitorKind>, 2> kMonitorWords = {{
    {"colour", MonitorKind::colour},
    {"mono", MonitorKind::mono},
}};
static_assert(lists_words(kMonitorSetting.expected, kMonitorWords));

// Where a value came from: the refusal names the setting as the user gave it.
enum class SettingSource { environment, command_line, url };

// One wording for every refusal of a value, in both programs and the page: "OUTRO_SPEED must be
// ..., not "x"", "--speed must be ..., not "x"" or "the URL's speed must be ..., not "x"".
HostError refusal(const SettingName& setting, SettingSource source, std::string_view value);
// "NAME must be EXPECTED, not "VALUE"", the value as quoted_value shows it.
HostError refusal(std::string_view name, std::string_view expected, std::string_view value);
// A value given by the user as a refusal shows it: in double quotes, control characters, quotes
// and backslashes escaped (\x00, \", \\), and cut after kShownValueBytes bytes with its length
// said, so that a line stays readable whatever was given.
inline constexpr std::size_t kShownValueBytes = 60;
std::string quoted_value(std::string_view value);

// A message line as the programs print it: control characters (C0, DEL, C1) and bytes of no whole
// UTF-8 character escaped as \xNN, so that no path or child's message reaches the terminal as an
// escape sequence; one longer than kLongestLineBytes (a path of 100 KB in it) keeps its start and
// its end, where the reason is, with the number of bytes left out between.
inline constexpr std::size_t kLongestLineBytes = 400;
std::string readable_line(std::string_view line);

// Of `names`, the one closest to `name` (a misspelling of it: at most two letters added, removed
// or changed), or none; `name` itself is none.
std::optional<std::string_view> misspelt_name(std::string_view name, std::span<const std::string_view> names);

// Decimal digits only (leading zeros allowed), below the ticks of a day.
HostResult<std::uint32_t> read_start_ticks(std::string_view text, SettingSource source);
// "max" gives 0 (drawing takes no emulated time); else a positive whole number in decimal digits.
HostResult<std::uint64_t> read_speed(std::string_view text, SettingSource source);
// "1" or "0" for a setting that is on or off: OUTRO_HOLD (hold the final screen until a key, or end
// at once), OUTRO_CRT (the monitor look, or the sharp picture), OUTRO_LOOP (play again and again).
HostResult<bool> read_on_off(const SettingName& setting, std::string_view text, SettingSource source);
// The words of `table` as a refusal lists them: "a, b or c".
template <typename Table>
std::string words_of(const Table& table) {
  std::string words;
  const std::size_t count = std::size(table);
  for (std::size_t i = 0; i < count; ++i)
    words += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::string(table[i].word);
  return words;
}

// One of the words of `table` (exactly, case and all), as the value it gives. A setting whose
// `expected` is empty takes the words of a table kept elsewhere (the looks' registry), and its
// refusal lists them.
template <typename Table>
auto read_word(const SettingName& setting, const Table& table, std::string_view text, SettingSource source)
    -> HostResult<std::remove_cvref_t<decltype(std::begin(table)->value)>> {
  for (const auto& entry : table)
    if (entry.word == text) return entry.value;
  if (!setting.expected.empty()) return refusal(setting, source, text);
  const std::string words = words_of(table);
  SettingName listed = setting;
  listed.expected = words;
  return refusal(listed, source, text);
}
// An X window id: "0x" (or "0X") and hex digits, or decimal digits; not 0, at most 32 bits.
HostResult<std::uint32_t> read_window_id(std::string_view text, SettingSource source);

// The timer at the start of the show: on the boundary of the tick set, else at the host's time of
// day now.
TickClock start_clock(std::optional<std::uint32_t> start_ticks);
// The tick count at the start, for runs on virtual time.
std::uint32_t start_ticks_or_now(std::optional<std::uint32_t> start_ticks);

}  // namespace outro
