// The terminal front end: the emulated monitor drawn in the terminal on standard output (libchafa).
#pragma once

#include <memory>

#include "host/host_result.h"
#include "host/live_front_end.h"

namespace outro {

// Takes over the terminal, or says why not (standard output is no terminal). For an exhibition
// (`exhibition`), F10 ends the program.
HostResult<std::unique_ptr<LiveFrontEnd>> open_terminal_front_end(bool exhibition = false);

}  // namespace outro
