// The emulated drawing speed setting shared by outro (OUTRO_SPEED) and outro-render (--speed).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace outro {

// Pixel stores per second of the period machine when nothing is set.
inline constexpr std::uint64_t kDefaultStoresPerSecond = 1'500'000;

// "max" gives 0 (drawing takes no emulated time); a positive whole number gives itself;
// anything else gives nothing.
std::optional<std::uint64_t> parse_speed(std::string_view text);

}  // namespace outro
