// outro's command line as a screensaver daemon gives it: which window to draw into.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "host/host_result.h"

namespace outro {

struct SaverTarget {
  std::optional<std::uint32_t> window_id;  // none: the root window
};

// `--root` (or `-root`) draws into the window named by `xscreensaver_window` (the variable
// XSCREENSAVER_WINDOW, null when unset), else into the root window; `--window-id ID` (or
// `-window-id ID`, `--window-id=ID`) names the window itself and takes precedence. None when the
// arguments ask for neither; every other argument is ignored.
HostResult<std::optional<SaverTarget>> read_saver_arguments(std::span<const char* const> arguments,
                                                            const char* xscreensaver_window);

}  // namespace outro
