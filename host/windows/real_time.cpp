// Monotonic host time on the performance counter; sleeps in milliseconds that an event ends.
#include "host/real_time.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

#include "host/windows/event_wait.h"

namespace outro {

namespace {

Nanos counter_now() {
  LARGE_INTEGER count{}, frequency{};
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  const long long per_second = frequency.QuadPart;
  return Nanos(count.QuadPart / per_second * kNanosPerSecond +
               count.QuadPart % per_second * kNanosPerSecond / per_second);
}

}  // namespace

RealTime::RealTime() : origin_(counter_now()) {}

Nanos RealTime::now() const { return counter_now() - origin_; }

void RealTime::sleep_until(Nanos t) const { outro::sleep_until(*this, t, nullptr); }

bool sleep_until(const RealTime& clock, Nanos t, void* event) {
  for (;;) {
    DWORD wait_ms = INFINITE;
    if (t != Nanos::max()) {
      const Nanos left = t - clock.now();
      if (left <= Nanos(0)) return false;
      // Whole milliseconds, rounded up: the sleep never ends before `t`.
      const long long ms = (left.count() + 999'999) / 1'000'000;
      wait_ms = static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1));
    }
    if (event == nullptr) {
      Sleep(wait_ms);
    } else if (WaitForSingleObject(static_cast<HANDLE>(event), wait_ms) == WAIT_OBJECT_0) {
      return true;
    }
  }
}

}  // namespace outro
