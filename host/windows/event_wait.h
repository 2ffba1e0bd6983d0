// Sleeps on the real clock that Windows events end early (the Windows faces).
#pragma once

#include <functional>
#include <initializer_list>

#include "host/real_time.h"

namespace outro {

// Sleeps until `t` on `clock` (Nanos::max(): without end) and returns true early when one of
// `events` (HANDLEs; null ones left out) is set; a set event is left as it is.
bool sleep_until(const RealTime& clock, Nanos t, std::initializer_list<void*> events);

// Waits until the file `fd` can be read without blocking: at once but for a pipe, which is looked
// at every 20 ms (Windows cannot wait for an anonymous pipe's data) and at once when one of
// `events` is set. `look` runs first and after each wake; it throws when the wait is to end.
void wait_readable(int fd, std::initializer_list<void*> events, const std::function<void()>& look);

}  // namespace outro
