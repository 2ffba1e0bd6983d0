// The window and terminal of a build without them: neither opens, so outro runs off-screen only.
#include "frontends/terminal/terminal_front_end.h"
#include "frontends/window/window_front_end.h"

namespace outro {

HostResult<std::unique_ptr<LiveFrontEnd>> open_window_front_end(const WindowOptions&) {
  return HostError{"this build has no window"};
}

HostResult<std::unique_ptr<LiveFrontEnd>> open_terminal_front_end(bool, Look) {
  return HostError{"this build has no terminal front end"};
}

}  // namespace outro
