// DOS-style file access for the show's one input: case-insensitive open, byte reads, DOS error codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/front_end.h"
#include "platform/result.h"

namespace outro {

// What a DOS file call gives back: its value, or the DOS error with the host's words.
template <typename T>
using DosResult = Result<T, DosFailure>;

// The DOS error code for a host errno from opening or from reading.
DosError dos_error_for_open(int host_errno);
DosError dos_error_for_read(int host_errno);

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
  DosResult<void> open_for_reading(const std::filesystem::path& directory, std::string_view name);
  // Reads up to bytes.size() bytes; gives the number read, 0 at the end of the file. When a file
  // that can keep the read waiting (anything but a regular file) has nothing yet, the read waits
  // through `host`, which may end the program meanwhile.
  DosResult<std::size_t> read(std::span<std::uint8_t> bytes, FrontEnd& host);
  void close();
  bool is_open() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }

 private:
  int fd_ = -1;
  bool may_block_ = false;
  std::filesystem::path path_;
};

}  // namespace outro
