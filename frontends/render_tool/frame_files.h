// The numbered PNG files of the sampled frames in a frames folder that is put in place whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/staged_output.h"
#include "host/host_result.h"

namespace outro {

// The frames folder, checked and opened as a StagedFolderOutput.
class FrameFiles : public StagedFolderOutput<FrameFiles> {
 public:
  // Writes `png` as frame `index`'s file, NNNNNN.png.
  HostStatus write(std::uint64_t index, std::span<const std::uint8_t> png);
  // Puts the folder in place, replacing an earlier run's frames.
  HostStatus commit() { return folder_.commit(); }

  static std::string file_name(std::uint64_t index);
  // Whether `name` is a frame file: six digits or more, then ".png".
  static bool is_file_name(std::string_view name);
  // Whether the file `name` of `folder_fd` is a frame file of an earlier run: its name, and an
  // indexed or RGB PNG as the frames are written.
  static bool is_earlier_file(int folder_fd, std::string_view name);

 private:
  friend StagedFolderOutput<FrameFiles>;
  explicit FrameFiles(StagedOutput folder) : folder_(std::move(folder)) {}

  StagedOutput folder_;
};

}  // namespace outro
