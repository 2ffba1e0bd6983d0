// Writes the sampled frames as numbered PNGs; a frame equal to the one before is a copy of its file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/render.h"

namespace outro {

class FrameFiles {
 public:
  explicit FrameFiles(std::filesystem::path directory) : directory_(std::move(directory)) {}

  // Writes frame `index` as DIR/NNNNNN.png. `changed` false means the picture equals the previous
  // frame's, whose file is copied instead of encoded again. Returns an error message, or empty.
  std::string write(std::uint64_t index, const IndexedFrame& frame, bool changed);

  static std::string file_name(std::uint64_t index);

 private:
  std::filesystem::path directory_;
  std::filesystem::path previous_;  // the last file written, empty before the first
};

}  // namespace outro
