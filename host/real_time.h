// Host time for the live front ends: a monotonic clock counted from the start, absolute sleeps on it.
#pragma once

#include <poll.h>

#include <ctime>
#include <span>

#include "platform/tick_clock.h"

namespace outro {

class RealTime {
 public:
  RealTime();  // time 0 is now

  Nanos now() const;
  // Blocks until `t` without spinning; returns early when a signal handler ran.
  void sleep_until(Nanos t) const;
  // The same, and returns early when `fd` has data to read (which it leaves there), then true; a
  // file at its end or failing ends nothing early.
  bool sleep_until(Nanos t, int fd) const;
  // Waits until `t` (Nanos::max(): without end) or until one of `fds` is ready, setting their
  // revents; returns how many are ready, 0 when `t` came first, -1 when a signal handler ran.
  int poll_until(Nanos t, std::span<pollfd> fds) const;

 private:
  timespec origin_{};  // CLOCK_MONOTONIC at time 0
};

}  // namespace outro
