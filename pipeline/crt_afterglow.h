// The phosphors' afterglow in emulated time: each colour's light = max(new light, old light * its decay).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/tick_clock.h"

namespace outro {

// A tube's phosphors: the time each colour's light (red, green, blue) takes to fall to a tenth,
// each an exponential decay. Published measurements of P22 colour tubes put the europium red
// at about 1 to 2 ms to a tenth and the zinc-sulphide green and blue well under a millisecond
// (docs/faithful.md gives the sources); a white monochrome phosphor is a zinc sulphide blend.
struct Phosphors {
  std::array<Nanos, 3> to_tenth;
};
inline constexpr Phosphors kColourPhosphors{
    {std::chrono::microseconds(1500), std::chrono::microseconds(100), std::chrono::microseconds(100)}};
inline constexpr Phosphors kWhitePhosphor{
    {std::chrono::microseconds(100), std::chrono::microseconds(100), std::chrono::microseconds(100)}};

// Longer than any afterglow lasts: a frame this much before the last one starts the afterglow
// anew; a frame less before counts as the same moment (a face's own later redraw).
inline constexpr Nanos kAfterglowEnd = std::chrono::milliseconds(300);

// Each colour's decay after `elapsed`, 10^(-elapsed / to_tenth) in units of 1/65536: 65536 for no
// time, 0 once it is below 1/2 of a unit.
std::array<std::uint32_t, 3> afterglow_factors(const Phosphors& phosphors, Nanos elapsed);

// One step of the afterglow over `pixels` pixels of 3 values (R, G, B):
// glow = max(light, floor(glow * factor / 65536)), each value with its colour's factor. Rounding
// down makes a glow without light reach exactly 0, and a glow over a still picture its light.
// Returns whether some glow stays above its light.
bool fade_afterglow(std::uint16_t* glow, const std::uint16_t* light, std::size_t pixels,
                    const std::array<std::uint32_t, 3>& factors);

}  // namespace outro
