// Readers of the show's settings shared by outro and outro-render.
#include "host/show_settings.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace outro {

namespace {

// A whole number in decimal digits alone, no sign, no space; none when it passes `largest`.
std::optional<std::uint64_t> decimal(std::string_view text, std::uint64_t largest) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (largest - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// `byte` as \xNN, two lower-case hex digits.
void append_escaped(std::string& shown, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  shown += "\\x";
  shown += kHex[byte >> 4];
  shown += kHex[byte & 15];
}

}  // namespace

std::optional<std::string_view> misspelt_name(std::string_view name, std::span<const std::string_view> names) {
  constexpr std::size_t kMostEdits = 2;
  std::optional<std::string_view> nearest;
  std::size_t nearest_edits = kMostEdits + 1;
  for (const std::string_view known : names) {
    // The edit distance, one row at a time.
    std::vector<std::size_t> row(known.size() + 1);
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= name.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= known.size(); ++j) {
        const std::size_t above = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (name[i - 1] == known[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    if (row.back() == 0) return std::nullopt;
    if (row.back() < nearest_edits) {
      nearest = known;
      nearest_edits = row.back();
    }
  }
  return nearest;
}

std::string quoted_value(std::string_view value) {
  std::string shown = "\"";
  for (const char c : value.substr(0, kShownValueBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      shown += '\\';
      shown += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      append_escaped(shown, byte);
    } else {
      shown += c;
    }
  }
  shown += '"';
  if (value.size() > kShownValueBytes) shown += "... (" + std::to_string(value.size()) + " bytes)";
  return shown;
}

namespace {

// The length of the whole UTF-8 character that starts `text`, or 0 where none does (a stray or
// overlong byte, a surrogate, a code point beyond U+10FFFF).
std::size_t utf8_length(std::string_view text) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((at(i) & 0xC0) != 0x80) return 0;
  return length;
}

// `text` with every byte a terminal could take for a control escaped as \xNN: C0 controls and DEL,
// the C1 controls (U+0080 to U+009F, which start escape sequences too) and bytes that are no
// part of a whole UTF-8 character (in an 8-bit locale 0x9b is itself a control sequence's start).
std::string escape_controls(std::string_view text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte >= 0x20 && byte < 0x7f ? 1 : byte >= 0x80 ? utf8_length(text.substr(i)) : 0;
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (length == 0 || c1) {
      for (const std::size_t end = i + (c1 ? 2 : 1); i < end; ++i)
        append_escaped(shown, static_cast<unsigned char>(text[i]));
      continue;
    }
    shown.append(text.substr(i, length));
    i += length;
  }
  return shown;
}

}  // namespace

std::string readable_line(std::string_view line) {
  if (line.size() <= kLongestLineBytes) return escape_controls(line);
  const auto is_continuation = [&](std::size_t at) { return (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80; };
  std::size_t head = kLongestLineBytes / 2, tail = line.size() - kLongestLineBytes * 3 / 8;
  while (head > 0 && is_continuation(head)) --head;  // never within a UTF-8 character
  while (tail < line.size() && is_continuation(tail)) ++tail;
  return escape_controls(line.substr(0, head)) + " [... " + std::to_string(tail - head) + " bytes ...] " +
         escape_controls(line.substr(tail));
}

HostError refusal(std::string_view name, std::string_view expected, std::string_view value) {
  return {std::string(name) + " must be " + std::string(expected) + ", not " + quoted_value(value)};
}

HostError refusal(const SettingName& setting, SettingSource source, std::string_view value) {
  switch (source) {
    case SettingSource::environment: return refusal(setting.variable, setting.expected, value);
    case SettingSource::command_line: return refusal(setting.option, setting.expected, value);
    case SettingSource::url: break;
  }
  return refusal("the URL's " + std::string(setting.parameter), setting.expected, value);
}

HostResult<std::uint32_t> read_start_ticks(std::string_view text, SettingSource source) {
  const auto ticks = decimal(text, kLargestStartTick);
  if (!ticks) return refusal(kStartTicksSetting, source, text);
  return static_cast<std::uint32_t>(*ticks);
}

HostResult<std::uint64_t> read_speed(std::string_view text, SettingSource source) {
  if (text == "max") return std::uint64_t{0};
  const auto speed = decimal(text, std::numeric_limits<std::uint64_t>::max());
  if (!speed || *speed == 0) return refusal(kSpeedSetting, source, text);
  return *speed;
}

HostResult<bool> read_on_off(const SettingName& setting, std::string_view text, SettingSource source) {
  if (text == "0") return false;
  if (text == "1") return true;
  return refusal(setting, source, text);
}

HostResult<std::uint32_t> read_window_id(std::string_view text, SettingSource source) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
  std::optional<std::uint64_t> id;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    const std::string_view digits = text.substr(2);
    id = digits.empty() || digits.size() > 8 ? std::nullopt : std::optional<std::uint64_t>(0);
    for (const char c : digits) {
      if (!id) break;
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      id = digit < 0 ? std::nullopt : std::optional<std::uint64_t>(*id * 16 + static_cast<std::uint64_t>(digit));
    }
  } else {
    id = decimal(text, kLargest);
  }
  if (!id || *id == 0) return refusal(kWindowIdSetting, source, text);
  return static_cast<std::uint32_t>(*id);
}

TickClock start_clock(std::optional<std::uint32_t> start_ticks) {
  return start_ticks ? TickClock::at_tick(*start_ticks) : TickClock::at_time_of_day(host_time_of_day());
}

std::uint32_t start_ticks_or_now(std::optional<std::uint32_t> start_ticks) {
  return start_clock(start_ticks).ticks_at(Nanos(0));
}

}  // namespace outro
