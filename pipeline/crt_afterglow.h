// The phosphors' afterglow in emulated time: light = max(new light, old light * exp(-dt / 20 ms)).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/tick_clock.h"

namespace outro {

inline constexpr Nanos kAfterglowTime = std::chrono::milliseconds(20);
// By this long after the picture last changed every afterglow has faded to nothing, whatever the
// frames between (each step's factor is at most the exponential rounded, and 0 from 12 time
// constants on); a face that stops drawing unchanged frames then misses nothing.
inline constexpr Nanos kAfterglowEnd = 15 * kAfterglowTime;

// For a face that skips unchanged frames: with the monitor look it draws them too until
// kAfterglowEnd after the picture last changed, while the afterglow may still fade.
class AfterglowFrames {
 public:
  // Takes each frame presented; whether the face draws it.
  bool draws(Nanos at, bool changed, bool crt) {
    if (changed) last_change_ = at;
    last_ = at;
    return changed || fading(crt);
  }
  // Whether the face wants every refresh for now (FrontEnd::wants_every_refresh).
  bool fading(bool crt) const { return crt && last_ - last_change_ < kAfterglowEnd; }

 private:
  Nanos last_change_{0}, last_{0};
};

// exp(-elapsed / kAfterglowTime) in units of 1/65536: 65536 for no time, 0 from about 220 ms on.
std::uint32_t afterglow_factor(Nanos elapsed);

// One step of the afterglow over `count` values: glow = max(light, floor(glow * factor / 65536)).
// Rounding down makes a glow without light reach exactly 0, and a glow over a still picture its
// light. Returns whether some glow stays above its light.
bool fade_afterglow(std::uint16_t* glow, const std::uint16_t* light, std::size_t count, std::uint32_t factor);

}  // namespace outro
