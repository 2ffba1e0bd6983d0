// DOS-style file access for the show's one input: case-insensitive open, byte reads, DOS error numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace outro {

// A failure of the file services: the run-time error number it becomes, and the host's own words.
struct FileFailure {
  int run_time_error = 0;  // 0: no failure
  std::string detail;
  explicit operator bool() const { return run_time_error != 0; }
};

// The run-time error number for a host errno from opening (53, 76, 67, 75, 70, 68, 71, 7)
// or from reading (72, 57, 51, 7).
int run_time_error_for_open(int host_errno);
int run_time_error_for_read(int host_errno);

// One file open for reading; closed by its destructor (closing never fails).
class DosFile {
 public:
  DosFile() = default;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile() { close(); }

  // Opens `name` in `directory` for reading only. The name is matched without regard to (ASCII)
  // case, the exact spelling first. A directory of that name is refused as access denied; a FIFO
  // is opened without waiting for a writer.
  FileFailure open_for_reading(const std::filesystem::path& directory, std::string_view name);
  // Reads up to bytes.size() bytes; `count` is 0 at the end of the file.
  FileFailure read(std::span<std::uint8_t> bytes, std::size_t& count);
  void close();
  bool is_open() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace outro
