// What both programs do around their own work: the stack reserve, failed writes instead of
// SIGXFSZ and SIGPIPE, and one line and an exit status for an exception that escapes.
#pragma once

#include <functional>

#include "host/exit_status.h"

namespace outro {

// Runs `body` as the whole program `program` (the name its messages start with) and returns its
// status. Running out of memory ends it with "PROGRAM: out of memory" and kOutOfMemoryStatus, a
// thread the system refused with its line and kSystemRefusalStatus, any other escaped exception
// with "PROGRAM: internal error" and kInternalErrorStatus; unwinding has by then given back what the
// body held (the terminal, the window, ffmpeg, unfinished outputs). An exception that ends a
// thread of its own (std::terminate) still gives one line and kInternalErrorStatus.
int run_program_entry(const char* program, const std::function<int()>& body);

}  // namespace outro
