// The system's calls behind StagedOutput, one set in posix/ and one in windows/: looking at entries,
// creating, holding, renaming and removing them. staged_output.cpp puts them in order.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/new_file.h"
#include "files/staged_output.h"
#include "host/host_result.h"

namespace outro::staging {

// What an entry is, a link never followed.
enum class EntryKind { absent, link, file, folder, other };

struct Entry {
  std::string name;
  EntryKind kind;
};

// How a link is named in messages: "a symbolic link", or on Windows "a link" (any reparse point).
std::string_view link_words();

// The folder `folder` that `target` is to be put in, open, where the run may write; an error names
// them both.
HostResult<UniqueFd> open_target_folder(const std::filesystem::path& folder, const std::filesystem::path& target);

// What the entry `name` of the folder `parent` is; an error names it as `shown`.
HostResult<EntryKind> look_at(int parent, const std::string& name, const std::filesystem::path& shown);

// The folder `name` of `parent` (never a link) open to list it; an error names it as `shown`.
HostResult<UniqueFd> open_listing(int parent, const std::string& name, const std::filesystem::path& shown);

// The entries of the folder open as `fd`, "." and ".." left out; none when it cannot be listed.
std::optional<std::vector<Entry>> entries_in(int fd);

// What became of creating a staging entry.
enum class Created { ours, name_taken, held_by_another_run };

// Creates the staging entry `name` of `parent` new (a file, or a folder), never through a link,
// into `staged`: held as this run's for as long as `staged` is open, so that another run takes
// neither it nor its name. Created::name_taken when an entry of that name is there already.
HostResult<Created> create_staging(int parent, const std::string& name, OutputKind kind,
                                   const std::filesystem::path& shown, UniqueFd& staged);

// Removes the staging entry `name` of `parent` when no run holds it (a run that was killed left it):
// true when it is gone, false when another run holds it.
HostResult<bool> remove_unheld(int parent, const std::string& name, OutputKind kind,
                               const std::filesystem::path& shown);

// Whether the staging entry `name` of `parent` is still the one open as `staged`: another program
// may have moved it away and put something of its own under its name.
bool still_staged(int parent, const std::string& name, int staged);

// Removes what this run staged, open as `staged` under `name` of `parent`, and closes it; what
// another program put under that name stays.
void remove_staged(int parent, const std::string& name, OutputKind kind, UniqueFd& staged);

// Renames the staging entry `staging` of `parent` (open as `staged`, which a file gives up first
// where the system renames no open file) to `name`, replacing a file there: false, and nothing
// renamed, when an earlier folder is in the way. An error names `shown`.
HostResult<bool> rename_into_place(int parent, const std::string& staging, UniqueFd& staged, const std::string& name,
                                   OutputKind kind, const std::filesystem::path& shown);

// The folder `name` of `parent`, the output of an earlier run, open and held for renaming and
// removing: none when another run holds it. An error names `shown`.
HostResult<std::optional<UniqueFd>> hold_folder(int parent, const std::string& name,
                                                const std::filesystem::path& shown);

// Swaps the entries `first` and `second` of `parent` at once: false, and nothing changed, where
// the file system or the system has no such exchange. An error names `shown`.
HostResult<bool> exchange(int parent, const std::string& first, const std::string& second,
                          const std::filesystem::path& shown);

// Renames the folder `from` of `parent`, open as `fd`, to `to`, where nothing is. An error names
// `shown`.
HostStatus rename_folder(int parent, const std::string& from, int fd, const std::string& to,
                         const std::filesystem::path& shown);

// Removes the files of the folder `name` of `parent`, open as `fd`, and then the folder: why it
// could not, in the system's words, or none.
std::optional<std::string> remove_folder(int parent, const std::string& name, int fd);

}  // namespace outro::staging
