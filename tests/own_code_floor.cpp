// The least address-space limit under which outro's own code runs, found by bisection.
#include "own_code_floor.h"

#include <chrono>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace outro::testing {

namespace {

constexpr std::uint64_t kPageBytes = 4096, kMostBytes = std::uint64_t{1} << 30;
constexpr std::uint64_t kLimitStepBytes = 512 << 10, kMostAboveLeastBytes = std::uint64_t{512} << 20;

}  // namespace

std::uint64_t least_address_space_for_outros_code(ChildOptions options, const std::filesystem::path& scratch) {
  options.environment["OUTRO_SPEED"] = "fast";
  options.terminal_fd = -1;
  options.stdout_file = scratch / "floor-stdout";
  options.stderr_file = scratch / "floor-stderr";
  const auto own_code_runs = [&](std::uint64_t bytes) {
    options.address_space_bytes = bytes;
    const std::optional<int> status = run_to_end({OUTRO_BINARY_DIR "/outro"}, options, std::chrono::seconds(15));
    const std::string err = file_bytes(options.stderr_file);
    return (status == 2 || status == 7) && err.starts_with("outro: ") && err.find('\n') == err.size() - 1;
  };
  if (!own_code_runs(kMostBytes)) return 0;
  std::uint64_t short_bytes = 0, enough_bytes = kMostBytes;
  while (enough_bytes - short_bytes > kPageBytes) {
    const std::uint64_t middle = (short_bytes + enough_bytes) / 2 / kPageBytes * kPageBytes;
    (own_code_runs(middle) ? enough_bytes : short_bytes) = middle;
  }
  return enough_bytes;
}

std::vector<std::uint64_t> limits_from(std::uint64_t least) {
  std::vector<std::uint64_t> limits;
  for (std::uint64_t bytes = least; bytes <= least + kMostAboveLeastBytes; bytes += kLimitStepBytes)
    limits.push_back(bytes);
  return limits;
}

std::string limit_shown(std::uint64_t bytes, std::uint64_t least) {
  return std::to_string(bytes >> 10) + " KiB, " + std::to_string((bytes - least) >> 10) + " KiB above the least";
}

}  // namespace outro::testing
