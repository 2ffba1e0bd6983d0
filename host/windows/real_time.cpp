// Monotonic host time on the performance counter; sleeps in milliseconds that events end, and
// waits for a pipe.
#include "host/real_time.h"

#include <io.h>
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

void RealTime::sleep_until(Nanos t) const { outro::sleep_until(*this, t, {}); }

bool sleep_until(const RealTime& clock, Nanos t, std::initializer_list<void*> events) {
  HANDLE handles[MAXIMUM_WAIT_OBJECTS];
  DWORD count = 0;
  for (void* event : events)
    if (event != nullptr && count < MAXIMUM_WAIT_OBJECTS) handles[count++] = static_cast<HANDLE>(event);
  for (;;) {
    DWORD wait_ms = INFINITE;
    if (t != Nanos::max()) {
      const Nanos left = t - clock.now();
      if (left <= Nanos(0)) return false;
      // Whole milliseconds, rounded up: the sleep never ends before `t`.
      const long long ms = (left.count() + 999'999) / 1'000'000;
      wait_ms = static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1));
    }
    if (count == 0) {
      Sleep(wait_ms);
    } else if (WaitForMultipleObjects(count, handles, FALSE, wait_ms) < WAIT_OBJECT_0 + count) {
      return true;
    }
  }
}

void wait_readable(int fd, std::initializer_list<void*> events, const std::function<void()>& look) {
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  const RealTime clock;
  for (;;) {
    look();
    DWORD available = 0;
    if (GetFileType(file) != FILE_TYPE_PIPE || !PeekNamedPipe(file, nullptr, 0, nullptr, &available, nullptr) ||
        available > 0) {
      return;  // data, the pipe's end, or an error that the read reports
    }
    sleep_until(clock, clock.now() + std::chrono::milliseconds(20), events);
  }
}

}  // namespace outro
