// Writes a snapshot at the start of every pause, at the end of every scene and of the final screen.
#pragma once

#include <filesystem>
#include <string>

#include "frontends/snapshot_moments.h"

namespace outro {

// Each moment becomes an indexed PNG at the mode's native size, plus a .txt of the grid's rows for
// text-mode screens, named after the moment.
class SnapshotWriter : public SnapshotMoments {
 public:
  explicit SnapshotWriter(std::filesystem::path directory) : directory_(std::move(directory)) {}

  // The first failure to write, or empty.
  const std::string& error() const { return error_; }

 protected:
  void take(const Vga& vga, const std::string& name) override;

 private:
  std::filesystem::path directory_;
  std::string error_;
};

}  // namespace outro
