// Sleeps on the real clock that a file descriptor ends early (POSIX faces: the terminal, X11).
#pragma once

#include <poll.h>

#include <span>

#include "host/real_time.h"

namespace outro {

// Sleeps until `t` on `clock` and returns early when `fd` has data to read (which it leaves
// there), then true; a file at its end or failing ends nothing early. A signal handler ends it too.
bool sleep_until(const RealTime& clock, Nanos t, int fd);
// Waits until `t` (Nanos::max(): without end) or until one of `fds` is ready, setting their
// revents; returns how many are ready, 0 when `t` came first, -1 when a signal handler ran.
int poll_until(const RealTime& clock, Nanos t, std::span<pollfd> fds);

}  // namespace outro
