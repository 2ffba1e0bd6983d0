// Naming of the snapshot moments.
#include "offscreen/snapshot_moments.h"

#include <string>

namespace outro {

std::string pause_moment_name(std::string_view scene, int number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return std::string(scene) + "-pause-" + digits;
}

void SnapshotMoments::pause_started(const Show& show, std::string_view scene) {
  // A scene's pauses come one after another: a new name starts the count again.
  if (scene != scene_) {
    scene_ = scene;
    pauses_ = 0;
  }
  reach(show.machine.vga(), pause_moment_name(scene, ++pauses_));
}

void SnapshotMoments::scene_ended(const Show& show, std::string_view scene) {
  reach(show.machine.vga(), std::string(scene) + "-end");
}

void SnapshotMoments::show_ended(const Show& show) {
  reach(show.machine.vga(), "final");
  scene_.clear();
}

void SnapshotMoments::reach(const Vga& vga, std::string name) {
  names_.push_back(std::move(name));
  take(vga, names_.back());
}

}  // namespace outro
