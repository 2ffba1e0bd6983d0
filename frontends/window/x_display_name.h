// What an X display name says about where its server runs.
#pragma once

#include <string_view>

namespace outro {

// Whether an X display name ("host:display.screen") names a server across the network, where OpenGL
// can only be indirect: any host but none, "unix" or a socket path (":0", "unix:0", "/tmp/...:0").
bool x_display_is_remote(std::string_view name);

}  // namespace outro
