// What a snapshot of the screen holds, alike for the snapshot files and the web page's snapshots.
#pragma once

#include <optional>
#include <string>

#include "platform/vga.h"
#include "platform/video_decoding.h"

namespace outro {

struct SnapshotContent {
  IndexedFrame picture;             // palette indices at the mode's native size, default blink phases
  std::optional<std::string> text;  // on the text screen only: the grid's rows, each ended by '\n'
};

// The snapshot of `vga`'s screen as it is now.
SnapshotContent snapshot_content(const Vga& vga);

}  // namespace outro
