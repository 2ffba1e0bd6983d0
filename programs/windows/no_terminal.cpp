// Windows has no terminal face: the launcher's choice falls to the window alone.
#include "frontends/terminal/terminal_front_end.h"

namespace outro {

HostResult<std::unique_ptr<LiveFrontEnd>> open_terminal_front_end(bool, Look) {
  return HostError{"the terminal face is not on Windows"};
}

}  // namespace outro
