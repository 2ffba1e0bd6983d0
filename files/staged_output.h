// An output put in place whole: built under a temporary name beside its target, locked against
// other runs, and renamed over the target once complete.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "files/new_file.h"
#include "host/host_result.h"

namespace outro {

enum class OutputKind { file, folder };

// Whether the regular file `name` of the folder `folder_fd` is one an earlier run of this output
// left there: by its name and by its content, so that a user's file of such a name is not taken
// for one and removed.
using EarlierOutput = bool (*)(int folder_fd, std::string_view name);

// The output is built in partial_name(TARGET) beside the target: a new file, or a new folder whose
// files are written whole. The staging entry is locked (flock) while this object lives, so a
// second run on the same target is refused instead of mixing its output into the first's; one
// left by a run that was killed is removed. Without commit() the staging entry is removed.
class StagedOutput {
 public:
  // Whether `target` can take the output: its folder exists, and it is absent, or for a file not a
  // folder, or for a folder a real folder holding nothing but files `earlier` recognises (never a
  // symbolic link). Errors name the target and need the option's name before them.
  static HostStatus check_target(const std::filesystem::path& target, OutputKind kind, EarlierOutput earlier);

  // Checks the target and creates its staging entry.
  static HostResult<StagedOutput> open(const std::filesystem::path& target, OutputKind kind, EarlierOutput earlier);

  StagedOutput(StagedOutput&& other) noexcept = default;
  StagedOutput& operator=(StagedOutput&&) = delete;
  ~StagedOutput();

  // The staging file, or the staging folder to create files in.
  int fd() const { return staged_.get(); }
  const std::filesystem::path& target() const { return target_; }
  // How a file of the output is named in messages: by its place in the target.
  std::filesystem::path shown(const std::string& name) const { return target_ / name; }

  // Puts the output in place: renamed over the target; an earlier folder is swapped out at once
  // (renameat2 RENAME_EXCHANGE) and then removed, so that a reader sees the old or the new output
  // whole, never a mix.
  HostStatus commit();

 private:
  StagedOutput(std::filesystem::path target, OutputKind kind, EarlierOutput earlier, UniqueFd parent, UniqueFd staged,
               std::string staging_name);
  HostStatus replace_folder(const std::string& name);
  void remove_staging();

  std::filesystem::path target_;
  OutputKind kind_;
  EarlierOutput earlier_;
  UniqueFd parent_;   // the target's folder
  UniqueFd staged_;   // the staging entry, locked
  std::string staging_name_;
  bool done_ = false;  // committed: the staging entry is the target now
};

// check() and open() of an output folder class `Output`, whose files Output::is_earlier_file
// recognises and is made from its StagedOutput folder (a private constructor: Output makes this
// base a friend).
template <typename Output>
class StagedFolderOutput {
 public:
  // Whether `directory` can take the output (see StagedOutput::check_target).
  static HostStatus check(const std::filesystem::path& directory) {
    return StagedOutput::check_target(directory, OutputKind::folder, Output::is_earlier_file);
  }
  // Starts the output folder `directory`, built beside it until the output is committed.
  static HostResult<Output> open(const std::filesystem::path& directory) {
    HostResult<StagedOutput> folder = StagedOutput::open(directory, OutputKind::folder, Output::is_earlier_file);
    if (!folder) return folder.error();
    return Output(std::move(folder).value());
  }
};

}  // namespace outro
