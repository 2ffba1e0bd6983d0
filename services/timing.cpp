// Tick-counted pauses and the linear congruential generator.
#include "services/timing.h"

#include <cmath>

namespace outro {

std::uint32_t pause_ticks(float seconds) {
  return static_cast<std::uint32_t>(std::nearbyint(static_cast<Extended>(seconds) * kTicksPerSecond));
}

void Timing::delay_seconds(float seconds, ErrorSite site) {
  // Negated so that NaN, which fails both comparisons, is refused too; the upper bound keeps the
  // count at or below 1573040 ticks.
  if (!(seconds >= 0.0f && seconds <= 86400.0f)) raise_error(ErrorNumber::illegal_function_call, site);
  const std::uint32_t ticks = pause_ticks(seconds);
  if (on_pause_) on_pause_();
  // A pause under half a tick waits for nothing: 0.02 s is 0.36 ticks, rounded to 0.
  for (std::uint32_t i = 0; i < ticks; ++i) machine_.wait_for_tick_change();
}

Extended Timing::clock_seconds() {
  return static_cast<Extended>(machine_.tick_count()) * static_cast<Extended>(kSecondsPerTick);
}

void Timing::seed_rnd(Extended x, ErrorSite site) { rnd_state_ = bits_of(to_single(x, site)); }

Extended Timing::rnd() {
  // Unsigned arithmetic wraps modulo 2^32; state 0 becomes 1, which the shift below turns into 0.
  rnd_state_ = rnd_state_ * 134775813u + 1u;
  return std::ldexp(static_cast<Extended>(rnd_state_ >> 1), -31);
}

}  // namespace outro
