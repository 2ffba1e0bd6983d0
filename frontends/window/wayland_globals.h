// A look at a Wayland compositor's globals before SDL's Wayland video starts on it.
#pragma once

#include <optional>
#include <string>

namespace outro {

// What the compositor of WAYLAND_DISPLAY lacks that SDL's Wayland video needs, in the user's terms,
// or nothing when it offers all of it (or cannot be reached: SDL's own start then fails and says
// so; or was handed over in WAYLAND_SOCKET, which only one connection can take). SDL 2.26 dereferences the seat while
// it starts, so a compositor without one (weston's headless back end) would crash the program inside SDL_Init.
std::optional<std::string> wayland_lacks();

}  // namespace outro
