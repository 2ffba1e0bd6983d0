// Files created new, never through an existing entry or link, and written whole under a temporary name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "host/host_result.h"

namespace outro {

// An open file descriptor, closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  // Closes now: a write the file system reports only at close (NFS, a full disk) fails here.
  HostStatus close(const std::filesystem::path& shown);

 private:
  int fd_ = -1;
};

// "cannot write FILE: REASON", the reason the C library's text for `error_number`.
HostError write_error(const std::filesystem::path& shown, int error_number);

// Reads up to bytes.size() bytes of the open file `fd` from `offset`: how many it read (0 at its
// end), or none when the read failed, errno then saying why.
std::optional<std::size_t> read_at(int fd, std::uint64_t offset, std::span<std::uint8_t> bytes);

// The folder `folder` open, to create files in; a failure says it cannot write `shown`.
HostResult<UniqueFd> open_folder(const std::filesystem::path& folder, const std::filesystem::path& shown);

// An existing regular file of a folder, open for reading (an earlier run's output, looked at
// before it is replaced).
class ExistingFile {
 public:
  // None when `name` of `folder_fd` is absent, a link, anything but a regular file, or unreadable.
  static std::optional<ExistingFile> open(int folder_fd, std::string_view name);

  std::uint64_t size() const { return size_; }
  // Reads bytes.size() bytes at `offset`; false when fewer are there.
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> bytes) const;

 private:
  ExistingFile(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  UniqueFd fd_;
  std::uint64_t size_;
};

// The temporary name of an output `name` while it is written: ".NAME.partial" beside it.
std::string partial_name(const std::string& name);

// Creates the file `name` in the folder `folder_fd` for writing; fails when anything of that name
// exists, a symbolic link included. `shown` names the file in messages.
HostResult<UniqueFd> create_new_file(int folder_fd, const std::string& name, const std::filesystem::path& shown);

// Writes all of `bytes` to `fd`.
HostStatus write_all(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& shown);

// How a failure names `shown` while it was written as `partial`, which is then removed.
inline std::filesystem::path shown_as_partial(const std::filesystem::path& shown, const std::string& partial) {
  return shown.string() + " (written as " + partial + ", now removed)";
}

// Writes `bytes` as the file `name` of `folder_fd`: into the new file partial_name(name) first,
// renamed to `name` once whole, so that the name never shows a torn file. Removes the partial
// file when a write fails, and says so: "cannot write SHOWN (written as .NAME.partial, now
// removed): REASON".
HostStatus write_whole_file(int folder_fd, const std::string& name, std::span<const std::uint8_t> bytes,
                            const std::filesystem::path& shown);

}  // namespace outro
