// A lost X display and a request it refused, as the program's one line and a status of its own.
#pragma once

#include "host/exit_status.h"

namespace outro {

// Replaces Xlib's handlers of fatal connection errors and of failed requests, which print several
// lines of their own and exit with status 1: each prints one line and ends the program at once
// with kDisplayLostStatus, or with "out of memory" and status 7 when the connection broke for
// want of memory. SDL's own handlers, set around requests it expects to fail, come back to these;
// a screensaver's window replaces the second by foreign_window.h's (its daemon destroys it).
void install_x_error_lines();

}  // namespace outro
