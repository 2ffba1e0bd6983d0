// The snapshot moments of a show, named and numbered: every pause start, every scene end, the final screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "show/show.h"

namespace outro {

// Calls take() at each moment with its name: NNNN-SCENE-pause, NNNN-SCENE-end or NNNN-final,
// NNNN counting from 0001. Snapshot files and the web page name their pictures the same way.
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
  void reach(const Vga& vga, std::string_view label);

  std::vector<std::string> names_;
};

}  // namespace outro
