// Every snapshot of a whole show with the shipped credits, byte for byte as recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "offscreen/offscreen_run.h"
#include "temp_folder.h"
#include "whole_show_hashes.h"

namespace outro {
namespace {

std::uint64_t fnv1a64_of_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
    hash ^= static_cast<unsigned char>(*it);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

TEST(PictureLock, EverySnapshotOfAWholeShowMatchesItsRecordedHash) {
  const testing::TempFolder folder;
  OffscreenOptions options;
  options.start_ticks = 0;
  options.stores_per_second = 1'500'000;
  options.credits_directory = std::filesystem::path(OUTRO_SOURCE_DIR) / "data";
  options.snapshot_directory = folder.path();
  const OffscreenResult result = run_offscreen(options);
  ASSERT_EQ(result.outcome.exit_status, 0) << result.outcome.error_line;
  ASSERT_TRUE(result.snapshots_written) << result.snapshots_written.error().message;

  std::map<std::string, std::uint64_t> written;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    written[entry.path().filename().string()] = fnv1a64_of_file(entry.path());

  std::map<std::string, std::uint64_t> recorded;
  for (const testing::SnapshotHash& h : testing::kWholeShowSnapshotHashes) recorded[std::string(h.file)] = h.fnv1a64;

  // Every difference, written as the table's line that would record it.
  for (const auto& [file, hash] : written) {
    const auto it = recorded.find(file);
    if (it == recorded.end()) ADD_FAILURE() << "unexpected snapshot " << file;
    else if (it->second != hash) {
      char line[32];
      std::snprintf(line, sizeof line, "0x%016llxULL", static_cast<unsigned long long>(hash));
      ADD_FAILURE() << "changed: {\"" << file << "\", " << line << "},";
    }
  }
  for (const auto& [file, hash] : recorded)
    if (!written.contains(file)) ADD_FAILURE() << "missing snapshot " << file;
}

}  // namespace
}  // namespace outro
