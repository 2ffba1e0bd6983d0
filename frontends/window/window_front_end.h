// The window front end: the emulated monitor in a desktop window (SDL2).
#pragma once

#include <memory>
#include <string>

#include "frontends/live_front_end.h"
#include "frontends/window/window_renderer.h"

namespace outro {

// Opens the window, reaching the screen the way `renderer` says; when no display can be opened,
// returns nothing and says why in `error`.
std::unique_ptr<LiveFrontEnd> open_window_front_end(WindowRenderer renderer, std::string& error);

}  // namespace outro
