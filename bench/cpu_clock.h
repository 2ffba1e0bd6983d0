// CPU time of the calling thread and of the whole process, for figures that wall time would blur.
#pragma once

#include <ctime>

#include "platform/tick_clock.h"

namespace outro::bench {

inline Nanos cpu_time(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return Nanos(static_cast<Nanos::rep>(t.tv_sec) * kNanosPerSecond + t.tv_nsec);
}

inline Nanos thread_cpu_now() { return cpu_time(CLOCK_THREAD_CPUTIME_ID); }
inline Nanos process_cpu_now() { return cpu_time(CLOCK_PROCESS_CPUTIME_ID); }

inline double to_ms(Nanos n) { return static_cast<double>(n.count()) / 1e6; }

}  // namespace outro::bench
