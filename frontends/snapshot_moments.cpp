// Numbering of the snapshot moments.
#include "frontends/snapshot_moments.h"

#include <cstdio>

namespace outro {

void SnapshotMoments::pause_started(const Show& show, std::string_view scene) {
  reach(show.machine.vga(), std::string(scene) + "-pause");
}

void SnapshotMoments::scene_ended(const Show& show, std::string_view scene) {
  reach(show.machine.vga(), std::string(scene) + "-end");
}

void SnapshotMoments::show_ended(const Show& show) { reach(show.machine.vga(), "final"); }

void SnapshotMoments::reach(const Vga& vga, std::string_view label) {
  char number[8];
  std::snprintf(number, sizeof number, "%04zu", names_.size() + 1);
  names_.push_back(std::string(number) + "-" + std::string(label));
  take(vga, names_.back());
}

}  // namespace outro
