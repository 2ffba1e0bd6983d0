// Pauses counted in timer ticks, the clock in seconds and the show's pseudo-random generator.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/machine.h"
#include "services/numeric.h"

namespace outro {

// The tick clock's rate (platform/tick_clock.h): 1193180 / 65536 = 18.20648193359375 exactly, and
// its inverse as the double nearest 65536 / 1193180 (0.05492549321979919).
inline constexpr Extended kTicksPerSecond = static_cast<Extended>(kPitHz) / kPitCyclesPerTick;
inline constexpr double kSecondsPerTick = static_cast<double>(kPitCyclesPerTick) / static_cast<double>(kPitHz);

// The number of tick boundaries a pause of `seconds` waits for (to nearest, ties to even).
std::uint32_t pause_ticks(float seconds);

class Timing {
 public:
  explicit Timing(Machine& machine) : machine_(machine) {}

  // Blocks for `seconds`, counted in changes of the tick count; outside 0..86400 is error 5
  // (reported at the show's `site`).
  void delay_seconds(float seconds, ErrorSite site);
  // Seconds since midnight: tick count x the double nearest 65536/1193180.
  Extended clock_seconds();

  // The generator's state becomes the bit pattern of x rounded to single.
  void seed_rnd(Extended x, ErrorSite site);
  // Next value in [0, 1): 31 exact bits.
  Extended rnd();
  std::uint32_t rnd_state() const { return rnd_state_; }

  // Called at the start of every pause, before its first wait.
  void set_pause_listener(std::function<void()> listener) { on_pause_ = std::move(listener); }

 private:
  Machine& machine_;
  std::uint32_t rnd_state_ = 0;
  std::function<void()> on_pause_;
};

}  // namespace outro
