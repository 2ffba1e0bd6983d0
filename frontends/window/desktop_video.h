// Starts SDL's video on a desktop (X11 or Wayland), never on a driver that shows nothing.
#pragma once

#include <string>

namespace outro {

// Initialises SDL's video and events on a desktop display. Returns an empty string on success
// (the caller ends SDL with SDL_Quit), else why no display can be opened (SDL is then ended).
std::string open_desktop_video();

}  // namespace outro
