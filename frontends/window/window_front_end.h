// The window front end: the emulated monitor in a desktop window (SDL2).
#pragma once

#include <memory>

#include "frontends/window/window_painter_kind.h"
#include "host/host_result.h"
#include "host/live_front_end.h"

namespace outro {

// Opens the window, reaching the screen the way `renderer` says, with the monitor look if `crt` (F9
// switches it), or says why no display can be opened.
HostResult<std::unique_ptr<LiveFrontEnd>> open_window_front_end(WindowPainterKind renderer, bool crt);

}  // namespace outro
