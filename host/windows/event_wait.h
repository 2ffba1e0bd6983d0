// Sleeps on the real clock that a Windows event ends early (the Windows window face).
#pragma once

#include "host/real_time.h"

namespace outro {

// Sleeps until `t` on `clock` (Nanos::max(): without end) and returns true early when `event` (a
// HANDLE) is set; a reset event is left as it is. Without an event it sleeps until `t`.
bool sleep_until(const RealTime& clock, Nanos t, void* event);

}  // namespace outro
