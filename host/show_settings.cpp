// Readers of the show's settings shared by outro and outro-render.
#include "host/show_settings.h"

#include <limits>
#include <string>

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

}  // namespace

HostError refusal(const SettingName& setting, SettingSource source, std::string_view value) {
  const std::string quoted = "\"" + std::string(value) + "\"";
  if (source == SettingSource::environment || source == SettingSource::url) {
    const std::string name =
        source == SettingSource::url ? "the URL's " + std::string(setting.parameter) : std::string(setting.variable);
    return {name + " must be " + std::string(setting.expected) + ", not " + quoted};
  }
  return {std::string(setting.option) + ": expected " + std::string(setting.expected) + " (got " + quoted + ")"};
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
