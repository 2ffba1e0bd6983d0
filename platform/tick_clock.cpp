// Tick arithmetic: nanoseconds <-> timer-chip cycles use the reduced ratio 1193180/1e9 = 59659/5e7.
#include "platform/tick_clock.h"

#include <ctime>

namespace outro {

namespace {
constexpr std::uint64_t kCycleNum = 59659;     // cycles per 50,000,000 ns
constexpr std::uint64_t kCycleDen = 50000000;  // valid for elapsed times below ~1.7 days

std::uint64_t cycles_in(Nanos elapsed) {
  return static_cast<std::uint64_t>(elapsed.count()) * kCycleNum / kCycleDen;
}
}  // namespace

TickClock TickClock::at_tick(std::uint32_t ticks) {
  return TickClock(static_cast<std::uint64_t>(ticks % kTicksPerDay) * kPitCyclesPerTick);
}

TickClock TickClock::at_time_of_day(Nanos since_midnight) { return TickClock(cycles_in(since_midnight)); }

std::uint64_t TickClock::absolute_ticks_at(Nanos elapsed) const {
  return (start_cycles_ + cycles_in(elapsed)) / kPitCyclesPerTick;
}

std::uint32_t TickClock::ticks_at(Nanos elapsed) const {
  return static_cast<std::uint32_t>(absolute_ticks_at(elapsed) % kTicksPerDay);
}

Nanos TickClock::next_boundary_after(Nanos elapsed) const {
  const std::uint64_t boundary_cycles = (absolute_ticks_at(elapsed) + 1) * kPitCyclesPerTick;
  const std::uint64_t cycles_needed = boundary_cycles - start_cycles_;
  // Smallest ns whose cycle count reaches the boundary.
  return Nanos(static_cast<Nanos::rep>((cycles_needed * kCycleDen + kCycleNum - 1) / kCycleNum));
}

Nanos host_time_of_day() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const long long seconds = local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
  return Nanos(seconds * kNanosPerSecond + now.tv_nsec);
}

}  // namespace outro
