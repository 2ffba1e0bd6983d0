// The phosphors' afterglow in emulated time: light = max(new light, old light * exp(-dt / 20 ms)).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/tick_clock.h"

namespace outro {

inline constexpr Nanos kAfterglowTime = std::chrono::milliseconds(20);
// Longer than any afterglow lasts (each step's factor is at most the exponential rounded, and 0 from
// 12 time constants on): a frame this much before the last one starts the afterglow anew.
inline constexpr Nanos kAfterglowEnd = 15 * kAfterglowTime;

// exp(-elapsed / kAfterglowTime) in units of 1/65536: 65536 for no time, 0 from about 220 ms on.
std::uint32_t afterglow_factor(Nanos elapsed);

// One step of the afterglow over `count` values: glow = max(light, floor(glow * factor / 65536)).
// Rounding down makes a glow without light reach exactly 0, and a glow over a still picture its
// light. Returns whether some glow stays above its light.
bool fade_afterglow(std::uint16_t* glow, const std::uint16_t* light, std::size_t count, std::uint32_t factor);

}  // namespace outro
