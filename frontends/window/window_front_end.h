// The window front end: the emulated monitor in a desktop window (SDL2).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "host/host_result.h"
#include "host/live_front_end.h"
#include "host/show_settings.h"
#include "pipeline/looks.h"

namespace outro {

struct WindowOptions {
  WindowRenderer renderer = WindowRenderer::automatic;
  // The look from the start (F9 goes through the looks), the monitor and the scale rule.
  LookChoice look;
  // Draw into an X window another program made (a screensaver daemon's; none: the root window)
  // instead of a window of our own: its size is followed and never changed, no key or mouse is read,
  // the screensaver is never held off, and its destruction or any X error ends the program. The
  // window's surface unless the GPU is asked for.
  bool foreign = false;
  std::optional<std::uint32_t> window_id;
  // For an exhibition: full screen with the pointer hidden from the start, F10 ends the program, and
  // the display is kept awake.
  bool exhibition = false;
};

// Opens the window, reaching the screen the way the options say, or says why no display can be
// opened.
HostResult<std::unique_ptr<LiveFrontEnd>> open_window_front_end(const WindowOptions& options);

}  // namespace outro
