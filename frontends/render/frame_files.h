// Writes the sampled frames as numbered PNGs into a frames folder that is put in place whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/host_result.h"
#include "frontends/staged_output.h"
#include "platform/render.h"

namespace outro {

// The frames folder, checked and opened as a StagedFolderOutput.
class FrameFiles : public StagedFolderOutput<FrameFiles> {
 public:
  // Writes frame `index` as NNNNNN.png. `changed` false means the picture equals the previous
  // frame's, whose PNG is written again instead of encoded again.
  HostStatus write(std::uint64_t index, const IndexedFrame& frame, bool changed);
  // Puts the folder in place, replacing an earlier run's frames.
  HostStatus commit() { return folder_.commit(); }

  static std::string file_name(std::uint64_t index);
  // Whether `name` is a frame file: six digits or more, then ".png".
  static bool is_file_name(std::string_view name);

 private:
  friend StagedFolderOutput<FrameFiles>;
  explicit FrameFiles(StagedOutput folder) : folder_(std::move(folder)) {}

  StagedOutput folder_;
  std::vector<std::uint8_t> png_;  // the last frame's file, empty before the first
};

}  // namespace outro
