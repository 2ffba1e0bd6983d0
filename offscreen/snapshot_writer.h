// Writes a snapshot at the start of every pause, at the end of every scene and of the final screen.
#pragma once

#include <string>
#include <string_view>

#include "files/staged_output.h"
#include "host/host_result.h"
#include "offscreen/snapshot_moments.h"

namespace outro {

// Each moment becomes an indexed PNG at the mode's native size, plus a .txt of the grid's rows for
// text-mode screens, named after the moment, in a folder checked and opened as a
// StagedFolderOutput and put in place whole by commit().
class SnapshotWriter : public SnapshotMoments, public StagedFolderOutput<SnapshotWriter> {
 public:
  // The first failure to write, if any: no later snapshot is written.
  const HostStatus& written() const { return written_; }
  // Puts the folder in place once every snapshot was written; else it is removed.
  HostStatus commit();

  // Whether `name` is a snapshot file: NAME.png or .txt, the name of lower-case letters (one at
  // least), digits, '_' and '-', neither starting nor ending with '-' (the names of earlier versions,
  // NNNN-SCENE-pause, included).
  static bool is_file_name(std::string_view name);
  // Whether the file `name` of `folder_fd` is a snapshot file of an earlier run: its name, and an
  // indexed PNG or a text screen as snapshots are written.
  static bool is_earlier_file(int folder_fd, std::string_view name);

 protected:
  void take(const Vga& vga, const std::string& name) override;

 private:
  friend StagedFolderOutput<SnapshotWriter>;
  explicit SnapshotWriter(StagedOutput folder) : folder_(std::move(folder)) {}
  void write_file(const std::string& name, std::span<const std::uint8_t> bytes);

  StagedOutput folder_;
  HostStatus written_;
};

}  // namespace outro
