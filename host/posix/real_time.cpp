// Monotonic host time, absolute sleeps through clock_nanosleep and sleeps that a file descriptor ends.
#include "host/real_time.h"

#include <algorithm>
#include <ctime>

#include "host/posix/fd_waits.h"

namespace outro {

namespace {

Nanos monotonic_now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Nanos(t.tv_sec * kNanosPerSecond + t.tv_nsec);
}

timespec timespec_of(Nanos t) {
  return {static_cast<time_t>(t.count() / kNanosPerSecond), static_cast<long>(t.count() % kNanosPerSecond)};
}

}  // namespace

RealTime::RealTime() : origin_(monotonic_now()) {}

Nanos RealTime::now() const { return monotonic_now() - origin_; }

void RealTime::sleep_until(Nanos t) const {
  const timespec deadline = timespec_of(system_time(t));
  // An absolute deadline: a wake-up by a signal ends the sleep early (EINTR), which the caller wants.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
}

bool sleep_until(const RealTime& clock, Nanos t, int fd) {
  pollfd wake{fd, POLLIN, 0};
  if (poll_until(clock, t, {&wake, 1}) <= 0) return false;
  if ((wake.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    clock.sleep_until(t);  // it would be readable at once again and again
    return false;
  }
  return true;
}

int poll_until(const RealTime& clock, Nanos t, std::span<pollfd> fds) {
  const timespec timeout = timespec_of(std::max(Nanos(0), t - clock.now()));
  // Like clock_nanosleep, ppoll returns early (EINTR) when a signal handler ran.
  return ppoll(fds.data(), fds.size(), t == Nanos::max() ? nullptr : &timeout, nullptr);
}

}  // namespace outro
