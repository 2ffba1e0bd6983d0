// The terminal front end: the emulated monitor drawn in the terminal on standard output (libchafa).
#pragma once

#include <memory>
#include <string>

#include "frontends/live_front_end.h"

namespace outro {

// Takes over the terminal; when standard output is no terminal, returns nothing and says why.
std::unique_ptr<LiveFrontEnd> open_terminal_front_end(std::string& error);

}  // namespace outro
