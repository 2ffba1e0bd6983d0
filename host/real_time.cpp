// Monotonic host time and absolute sleeps through clock_nanosleep.
#include "host/real_time.h"

namespace outro {

namespace {
long long to_nanos(const timespec& t) { return t.tv_sec * kNanosPerSecond + t.tv_nsec; }
}  // namespace

RealTime::RealTime() { clock_gettime(CLOCK_MONOTONIC, &origin_); }

Nanos RealTime::now() const {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Nanos(to_nanos(t) - to_nanos(origin_));
}

void RealTime::sleep_until(Nanos t) const {
  const long long absolute = to_nanos(origin_) + t.count();
  const timespec deadline{static_cast<time_t>(absolute / kNanosPerSecond),
                          static_cast<long>(absolute % kNanosPerSecond)};
  // An absolute deadline: a wake-up by a signal ends the sleep early (EINTR), which the caller wants.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
}

}  // namespace outro
