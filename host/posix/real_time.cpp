// Monotonic host time, absolute sleeps through clock_nanosleep and sleeps that a file descriptor ends.
#include "host/real_time.h"

#include <algorithm>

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

bool RealTime::sleep_until(Nanos t, int fd) const {
  pollfd wake{fd, POLLIN, 0};
  if (poll_until(t, {&wake, 1}) <= 0) return false;
  if ((wake.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    sleep_until(t);  // it would be readable at once again and again
    return false;
  }
  return true;
}

int RealTime::poll_until(Nanos t, std::span<pollfd> fds) const {
  const long long left = std::max<long long>(0, (t - now()).count());
  const timespec timeout{static_cast<time_t>(left / kNanosPerSecond), static_cast<long>(left % kNanosPerSecond)};
  // Like clock_nanosleep, ppoll returns early (EINTR) when a signal handler ran.
  return ppoll(fds.data(), fds.size(), t == Nanos::max() ? nullptr : &timeout, nullptr);
}

}  // namespace outro
