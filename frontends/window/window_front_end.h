// The window front end: the emulated monitor in a desktop window (SDL2).
#pragma once

#include <memory>

#include "frontends/host_result.h"
#include "frontends/live_front_end.h"
#include "frontends/window/window_renderer.h"

namespace outro {

// Opens the window, reaching the screen the way `renderer` says, or says why no display can be
// opened.
HostResult<std::unique_ptr<LiveFrontEnd>> open_window_front_end(WindowRenderer renderer);

}  // namespace outro
