// outro.scr's command line as Windows gives it to a screensaver: what to do.
#pragma once

#include <cstdint>
#include <span>

#include "host/host_result.h"

namespace outro {

struct WindowsSaverCommand {
  enum class Action { settings, full_screen, preview };
  Action action = Action::settings;
  std::uintptr_t window = 0;  // preview: the window to draw into; settings: the dialog's parent (0: none)
};

// `/s` full screen, `/p HWND` the preview inside window HWND, `/c` (`/c:HWND`) or nothing at all
// the settings. Case does not matter, `-` is taken for `/`, and the number follows after a space
// or a colon. Anything else is refused, naming it.
HostResult<WindowsSaverCommand> read_windows_saver_arguments(std::span<const char* const> arguments);

}  // namespace outro
