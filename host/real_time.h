// Host time for the live front ends: a monotonic clock counted from the start, absolute sleeps on it.
#pragma once

#include "platform/tick_clock.h"

namespace outro {

class RealTime {
 public:
  RealTime();  // time 0 is now

  Nanos now() const;
  // Blocks until `t` without spinning; returns early when a signal handler ran.
  void sleep_until(Nanos t) const;
  // `t` on the system's own monotonic clock, for the system's waits.
  Nanos system_time(Nanos t) const { return origin_ + t; }

 private:
  Nanos origin_{0};  // the system's monotonic clock at time 0
};

}  // namespace outro
