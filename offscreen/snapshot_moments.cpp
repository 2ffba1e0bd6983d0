// Numbering of the snapshot moments.
#include "offscreen/snapshot_moments.h"

#include <string>

namespace outro {

void SnapshotMoments::pause_started(const Show& show, std::string_view scene) {
  reach(show.machine.vga(), std::string(scene) + "-pause");
}

void SnapshotMoments::scene_ended(const Show& show, std::string_view scene) {
  reach(show.machine.vga(), std::string(scene) + "-end");
}

void SnapshotMoments::show_ended(const Show& show) { reach(show.machine.vga(), "final"); }

void SnapshotMoments::reach(const Vga& vga, std::string_view label) {
  std::string number = std::to_string(names_.size() + 1);
  if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
  names_.push_back(number + "-" + std::string(label));
  take(vga, names_.back());
}

}  // namespace outro
