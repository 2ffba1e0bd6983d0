// Showing the window without a wait that no signal can end, and where its events come from.
#pragma once

#include <SDL.h>

#include <functional>

#include "host/posix/signal_wake.h"

namespace outro {

// Shows `window`. On X11 it is mapped here and the server's word that it is mapped awaited beside
// `wake`: SDL's own wait for that blocks inside Xlib, where no signal reaches it, and a window
// manager may take its time or never map the window. `ending` is asked first and after every
// signal; returns false, the window still hidden, once it said the wait must end.
bool show_window(SDL_Window* window, const SignalWake& wake, const std::function<bool()>& ending);

// The X connection SDL reads the window's events from (readable when events come), or -1 on
// another video driver.
int x_events_fd(SDL_Window* window);
// Whether events SDL has not taken wait on that connection: read already (while requests were sent)
// or readable now, found with one read that does not wait.
bool x_events_waiting(SDL_Window* window);

}  // namespace outro
