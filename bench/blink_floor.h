// What any program pays on this machine to show a cursor's blink: the floor the held final screen's
// figures are read against, measured in the same run.
#pragma once

#include <sys/types.h>

#include <string>

namespace outro {

enum class BlinkFloorKind {
  sleeper,   // a thread that wakes at every blink change and does nothing
  x_client,  // one that also puts the blink's cell into a window of its own on `display` (no round trip)
};

// A child process doing `kind` at the text mode's blink rate until it is ended; 0 if it cannot start.
pid_t start_blink_floor(BlinkFloorKind kind, const std::string& display);
// Ends it and waits for it.
void end_blink_floor(pid_t pid);

}  // namespace outro
