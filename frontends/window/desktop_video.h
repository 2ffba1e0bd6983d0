// Starts SDL's video on a desktop (X11 or Wayland), never on a driver that shows nothing.
#pragma once

#include "host/host_result.h"

namespace outro {

// Initialises SDL's video and events on a desktop display (the caller ends SDL with SDL_Quit),
// or says why no display can be opened (SDL is then ended).
HostStatus open_desktop_video();

}  // namespace outro
