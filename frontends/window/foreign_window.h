// Drawing into a window another program made (a screensaver daemon's): found by its id, its changes
// of size and its end followed, X errors taken as its end.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "host/host_result.h"

namespace outro {

// From now on an X error does not end the program but marks a foreign window as gone. Called
// before SDL's video starts, so that SDL's own handler passes errors on to it and puts it back when
// SDL ends (with errors of a window already gone still to come).
void watch_x_errors();

// SDL's window on the X window `id` (none: the root window). Nothing of the window is changed: no
// title, size, mapping or cursor. Structure and expose events are selected on it through SDL's own
// connection, so that SDL follows its size and exposures and passes its destruction on as an
// SDL_SYSWMEVENT. Needs SDL's video on the x11 driver and watch_x_errors().
struct ForeignWindow {
  SDL_Window* window = nullptr;
  std::uint32_t id = 0;
  int connection_fd = -1;  // SDL's X connection, readable when events come
};
HostResult<ForeignWindow> open_foreign_window(std::optional<std::uint32_t> id);

// Whether `event` reports the destruction of the window `id`.
bool destroys_foreign_window(const SDL_Event& event, std::uint32_t id);
// Whether an X error was seen since a foreign window was opened.
bool foreign_window_failed();

}  // namespace outro
