// The snapshot moments of a show, named by scene: every pause start, every scene end, the final screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "show/show.h"

namespace outro {

// Calls take() at each moment with its name: SCENE-pause-NN (NN the pause's number within its
// scene, from 01, two digits or more), SCENE-end or final. A name depends on its scene alone, so a
// new scene only adds names. Snapshot files and the web page name their pictures the same way; the
// numbers start again with each play.
class SnapshotMoments : public ShowObserver {
 public:
  void pause_started(const Show& show, std::string_view scene) final;
  void scene_ended(const Show& show, std::string_view scene) final;
  void show_ended(const Show& show) final;

  // Names of the moments so far, in order.
  const std::vector<std::string>& names() const { return names_; }

 protected:
  virtual void take(const Vga& vga, const std::string& name) = 0;

 private:
  void reach(const Vga& vga, std::string name);

  std::vector<std::string> names_;
  std::string scene_;  // the scene whose pauses are being counted, and how many it has made so far
  int pauses_ = 0;
};

// The name of the `number`-th (from 1) pause of `scene`: "globes-pause-03".
std::string pause_moment_name(std::string_view scene, int number);

}  // namespace outro
