// Parsing of the drawing speed setting.
#include "frontends/speed_setting.h"

#include <charconv>

namespace outro {

std::optional<std::uint64_t> parse_speed(std::string_view text) {
  if (text == "max") return 0;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both checks are needed: from_chars stops at the first non-digit, so "12x" would read as 12,
  // and 0 already stands for "max".
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

}  // namespace outro
