// The picture lock's lines: every snapshot of a whole show with the shipped credits, hashed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace outro::testing {

// The lock file, tests/picture_lock.txt.
std::filesystem::path picture_lock_file();

// The comment that opens the lock file, each line starting with '#'.
extern const std::string_view kPictureLockHeader;

// The lock's line for one snapshot file: "NAME.png WxH pixels HASH palette N HASH" of the decoded
// picture (FNV-1a 64 of its palette indices and of its palette's R, G, B bytes), or "NAME.txt bytes
// HASH"; the file name comes first.
std::string lock_line(const std::filesystem::path& file);

// One whole show with the shipped credits, start ticks 0 and the default drawing speed, its
// snapshots written into `folder`: the lock's line of every snapshot file in the order of the show
// (a moment's picture, then its text). Empty, with `why` set, when the show or its snapshots failed.
std::vector<std::string> whole_show_lock_lines(const std::filesystem::path& folder, std::string& why);

}  // namespace outro::testing
