// The Windows screensaver's windows: full screen until the user comes back, or the settings
// dialog's preview.
#pragma once

#include <cstdint>
#include <memory>

#include "host/host_result.h"
#include "host/live_front_end.h"
#include "pipeline/looks.h"

namespace outro {

struct SaverWindowOptions {
  Look look = Look::sharp;
  // Draw as a child of this window (the preview of the settings dialog, an HWND) and end when it
  // goes; 0: full screen on the primary monitor, black on the others, ended by a key, a click or a
  // move of the mouse.
  std::uintptr_t preview_parent = 0;
};

HostResult<std::unique_ptr<LiveFrontEnd>> open_saver_window_front_end(const SaverWindowOptions& options);

}  // namespace outro
