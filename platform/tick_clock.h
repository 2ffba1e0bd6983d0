// The PC timer's tick count since midnight, derived from elapsed host time with exact integer arithmetic.
#pragma once

#include <chrono>
#include <cstdint>

namespace outro {

using Nanos = std::chrono::nanoseconds;

inline constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

inline constexpr std::uint64_t kPitHz = 1193180;           // timer chip input clock
inline constexpr std::uint64_t kPitCyclesPerTick = 65536;  // standard divisor: 18.2065 ticks/s
inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;    // the BIOS count wraps to 0 here
// The largest tick count a show can start at (1573039): quoted from here by the settings, the help,
// the manual pages (cmake/install.cmake reads it) and the README (checked by a test).
inline constexpr std::uint32_t kLargestStartTick = kTicksPerDay - 1;

// Maps time elapsed since the show started to the BIOS tick count. The start phase is kept in
// timer-chip cycles, so tick boundaries fall exactly every 65536/1193180 s from midnight.
class TickClock {
 public:
  // Starts exactly on the boundary of tick `ticks` (virtual runs).
  static TickClock at_tick(std::uint32_t ticks);
  // Starts at a host time of day (real runs): the count is floor(time * 1193180 / 65536).
  static TickClock at_time_of_day(Nanos since_midnight);

  // The 32-bit count since midnight at `elapsed` after the start.
  std::uint32_t ticks_at(Nanos elapsed) const;
  // The first tick boundary strictly after `elapsed`.
  Nanos next_boundary_after(Nanos elapsed) const;

 private:
  explicit TickClock(std::uint64_t start_cycles) : start_cycles_(start_cycles) {}
  std::uint64_t absolute_ticks_at(Nanos elapsed) const;

  std::uint64_t start_cycles_;  // timer-chip cycles since midnight at elapsed time 0
};

// Host local time of day, for the real clock's start.
Nanos host_time_of_day();

}  // namespace outro
