// Every snapshot of a whole show with the shipped credits as recorded in picture_lock.txt: the
// decoded pixels and palette of each picture, the bytes of each text.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "picture_lock_lines.h"
#include "temp_folder.h"

namespace outro {
namespace {

// File name -> line, of the lock file or of a whole show's snapshots.
using LockLines = std::map<std::string, std::string>;

LockLines by_file(const std::vector<std::string>& lines) {
  LockLines by_name;
  for (const std::string& line : lines) by_name[line.substr(0, line.find(' '))] = line;
  return by_name;
}

LockLines recorded_lines() {
  std::vector<std::string> lines;
  std::ifstream in(testing::picture_lock_file());
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.front() != '#') lines.push_back(line);
  return by_file(lines);
}

TEST(PictureLock, EverySnapshotOfAWholeShowIsAsRecorded) {
  const testing::TempFolder folder;
  std::string why;
  const LockLines written = by_file(testing::whole_show_lock_lines(folder.path(), why));
  ASSERT_FALSE(written.empty()) << why;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++files;
    EXPECT_TRUE(written.contains(entry.path().filename().string())) << "a file of no moment: " << entry.path();
  }
  EXPECT_EQ(files, written.size());
  const LockLines recorded = recorded_lines();
  ASSERT_FALSE(recorded.empty()) << "no lines in " << testing::picture_lock_file();

  // Every difference, as the line that would record it; the lock changes only by hand or by
  // build/tests/print_picture_lock.
  for (const auto& [file, line] : written) {
    const auto it = recorded.find(file);
    if (it == recorded.end())
      ADD_FAILURE() << "unexpected snapshot, not in " << testing::picture_lock_file() << ": " << line;
    else if (it->second != line)
      ADD_FAILURE() << "changed: " << line << "\n   was: " << it->second;
  }
  for (const auto& [file, line] : recorded)
    if (!written.contains(file)) ADD_FAILURE() << "missing snapshot: " << line;
}

}  // namespace
}  // namespace outro
