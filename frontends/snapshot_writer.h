// Writes a snapshot at the start of every pause, at the end of every scene and of the final screen.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "show/show.h"

namespace outro {

// Files NNNN-SCENE-pause, NNNN-SCENE-end and NNNN-final (NNNN from 0001), each an indexed PNG at
// the mode's native size, plus a .txt of the grid's rows for text-mode screens.
class SnapshotWriter : public ShowObserver {
 public:
  explicit SnapshotWriter(std::filesystem::path directory) : directory_(std::move(directory)) {}

  void pause_started(const Show& show, std::string_view scene) override;
  void scene_ended(const Show& show, std::string_view scene) override;
  void show_ended(const Show& show) override;

  // Base names written so far, in order.
  const std::vector<std::string>& names() const { return names_; }
  // The first failure to write, or empty.
  const std::string& error() const { return error_; }

 private:
  void write(const Vga& vga, const std::string& label);

  std::filesystem::path directory_;
  std::vector<std::string> names_;
  std::string error_;
};

}  // namespace outro
