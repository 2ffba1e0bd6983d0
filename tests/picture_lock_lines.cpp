// Hashing the snapshots of a whole show for the picture lock.
#include "picture_lock_lines.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>

#include "indexed_png.h"
#include "offscreen/offscreen_run.h"

namespace outro::testing {

namespace {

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

}  // namespace

const std::string_view kPictureLockHeader =
    "# The picture lock: every snapshot of a whole show with the shipped credits, start ticks 0 and the\n"
    "# default drawing speed (tests/picture_lock_test.cpp), in the order of the show. A picture's line\n"
    "# holds its size and the FNV-1a 64 hashes of its decoded palette indices and of its palette's R, G,\n"
    "# B bytes; a text's line the hash of its bytes. After an intended change of the pictures,\n"
    "# build/tests/print_picture_lock > tests/picture_lock.txt writes it anew; the test never does.\n";

std::filesystem::path picture_lock_file() {
  return std::filesystem::path(OUTRO_SOURCE_DIR) / "tests" / "picture_lock.txt";
}

std::string lock_line(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  std::ostringstream line;
  line << name << ' ';
  if (file.extension() == ".png") {
    const std::optional<IndexedPicture> picture = read_indexed_png(file);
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

std::vector<std::string> whole_show_lock_lines(const std::filesystem::path& folder, std::string& why) {
  OffscreenOptions options;
  options.start_ticks = 0;
  options.stores_per_second = kDefaultStoresPerSecond;
  options.credits_directory = std::filesystem::path(OUTRO_SOURCE_DIR) / "data";
  options.snapshot_directory = folder;
  const OffscreenResult result = run_offscreen(options);
  if (result.outcome.exit_status != 0) {
    why = "the show ended with status " + std::to_string(result.outcome.exit_status) + ": " + result.outcome.error_line;
    return {};
  }
  if (!result.snapshots_written) {
    why = result.snapshots_written.error().message;
    return {};
  }
  std::vector<std::string> lines;
  for (const std::string& moment : result.snapshots) {
    for (const char* extension : {".png", ".txt"}) {
      const std::filesystem::path file = folder / (moment + extension);
      if (std::filesystem::exists(file)) lines.push_back(lock_line(file));
    }
  }
  return lines;
}

}  // namespace outro::testing
