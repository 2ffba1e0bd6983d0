// One run of outro-render: checks the outputs, runs the show off-screen and writes what was asked.
#pragma once

#include <cstdio>

#include "frontends/render_tool/render_options.h"
#include "host/exit_status.h"

namespace outro {

// Returns the exit status (host/exit_status.h): 0, the show's run-time error number, kUsageStatus,
// or signal_status(N) after signal N (SIGINT, SIGTERM, SIGHUP). Each output is put in place whole when the run ends,
// or not at all. Messages (one line each) go to `messages`; with `progress` a progress line is
// drawn there too.
int run_render(const RenderOptions& options, std::FILE* messages, bool progress);

}  // namespace outro
