// Every snapshot of a whole show with the shipped credits as recorded in picture_lock.txt: the
// decoded pixels and palette of each picture, the bytes of each text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <sstream>
#include <string>

#include "indexed_png.h"
#include "offscreen/offscreen_run.h"
#include "temp_folder.h"

namespace outro {
namespace {

const std::filesystem::path kLockFile = std::filesystem::path(OUTRO_SOURCE_DIR) / "tests" / "picture_lock.txt";

// FNV-1a, 64 bits.
class Fnv1a64 {
 public:
  void add(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
      hash_ ^= byte;
      hash_ *= 0x100000001b3ULL;
    }
  }
  std::string hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
    return text;
  }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// The lock's line for one snapshot file: "NAME.png WxH pixels HASH palette N HASH" of the decoded
// picture, or "NAME.txt bytes HASH"; the file name comes first.
std::string lock_line(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  std::ostringstream line;
  line << name << ' ';
  if (file.extension() == ".png") {
    const std::optional<testing::IndexedPicture> picture = testing::read_indexed_png(file);
    if (!picture) return line.str() + "unreadable";
    Fnv1a64 pixels, palette;
    pixels.add(picture->indices);
    for (const auto& colour : picture->palette) palette.add(colour);
    line << picture->width << 'x' << picture->height << " pixels " << pixels.hex() << " palette "
         << picture->palette.size() << ' ' << palette.hex();
  } else {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Fnv1a64 hash;
    hash.add({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    line << "bytes " << hash.hex();
  }
  return line.str();
}

// File name -> line, of the lock file or of a folder of snapshots.
using LockLines = std::map<std::string, std::string>;

LockLines recorded_lines() {
  LockLines lines;
  std::ifstream in(kLockFile);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    lines[line.substr(0, line.find(' '))] = line;
  }
  return lines;
}

TEST(PictureLock, EverySnapshotOfAWholeShowIsAsRecorded) {
  const testing::TempFolder folder;
  OffscreenOptions options;
  options.start_ticks = 0;
  options.stores_per_second = 1'500'000;
  options.credits_directory = std::filesystem::path(OUTRO_SOURCE_DIR) / "data";
  options.snapshot_directory = folder.path();
  const OffscreenResult result = run_offscreen(options);
  ASSERT_EQ(result.outcome.exit_status, 0) << result.outcome.error_line;
  ASSERT_TRUE(result.snapshots_written) << result.snapshots_written.error().message;

  LockLines written;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    written[entry.path().filename().string()] = lock_line(entry.path());
  const LockLines recorded = recorded_lines();
  ASSERT_FALSE(recorded.empty()) << "no lines in " << kLockFile;

  // Every difference, as the line that would record it; the lock changes only by hand.
  for (const auto& [file, line] : written) {
    const auto it = recorded.find(file);
    if (it == recorded.end())
      ADD_FAILURE() << "unexpected snapshot, not in " << kLockFile << ": " << line;
    else if (it->second != line)
      ADD_FAILURE() << "changed: " << line << "\n   was: " << it->second;
  }
  for (const auto& [file, line] : recorded)
    if (!written.contains(file)) ADD_FAILURE() << "missing snapshot: " << line;
}

}  // namespace
}  // namespace outro
