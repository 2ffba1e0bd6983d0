// POSIX implementation of the DOS-style file services: host errors become DOS error codes.
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace outro {

namespace {

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  auto upper = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

DosFailure failure_of(DosError error, int host_errno) { return {error, std::strerror(host_errno)}; }

// The directory entry that matches `name` without regard to case: the exact spelling if present,
// else the first match in byte order, so the choice never depends on directory order. A directory
// that does not exist is a path not found; no match in it is a missing file.
DosResult<std::string> find_entry(const std::filesystem::path& directory, std::string_view name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) {
    const int error = errno;
    return failure_of(error == ENOENT ? DosError::path_not_found : dos_error_for_open(error), error);
  }
  std::vector<std::string> matches;
  while (dirent* entry = readdir(dir)) {
    if (same_name_ignoring_case(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (matches.empty()) return failure_of(dos_error_for_open(ENOENT), ENOENT);
  if (std::find(matches.begin(), matches.end(), name) != matches.end()) return std::string(name);
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

DosError dos_error_for_open(int host_errno) {
  switch (host_errno) {
    case ENOENT: return DosError::file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DosError::path_not_found;
    case EMFILE:
    case ENFILE: return DosError::too_many_open_files;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK: return DosError::sharing_violation;
    case ENXIO:
    case ENODEV: return DosError::unknown_unit;
    case ENOMEDIUM: return DosError::drive_not_ready;
    case EIO: return DosError::read_fault;
    case ENOMEM: return DosError::insufficient_memory;
    default: return DosError::access_denied;  // and every other refusal
  }
}

DosError dos_error_for_read(int host_errno) {
  switch (host_errno) {
    case EIO: return DosError::read_fault;
    case EILSEQ:
    case EBADMSG: return DosError::crc_error;
    case EBADF: return DosError::invalid_handle;
    case EINVAL:
    case EFAULT: return DosError::bad_request_length;
    case ENOMEM: return DosError::insufficient_memory;
    case ENOMEDIUM: return DosError::drive_not_ready;
    case EISDIR:
    case EACCES: return DosError::access_denied;
    default: return DosError::general_failure;
  }
}

DosResult<void> DosFile::open_for_reading(const std::filesystem::path& directory, std::string_view name) {
  close();
  const DosResult<std::string> entry = find_entry(directory, name);
  if (!entry) return entry.error();
  path_ = directory / *entry;
  // O_NONBLOCK keeps a FIFO without a writer from blocking the open; it stays for a file whose
  // reads can block, which wait for the front end instead.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    return failure_of(dos_error_for_open(error), error);
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    return failure_of(DosError::access_denied, error);
  }
  may_block_ = !S_ISREG(info.st_mode);
  if (!may_block_) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  return {};
}

DosResult<std::size_t> DosFile::read(std::span<std::uint8_t> bytes, FrontEnd& host) {
  for (;;) {
    const ssize_t got = ::read(fd_, bytes.data(), bytes.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (may_block_ && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Nothing yet (a FIFO whose writer is silent): the host's wait, then the file's own for a
      // host that does not wait.
      host.wait_readable(fd_);
      pollfd ready{fd_, POLLIN, 0};
      ::poll(&ready, 1, -1);
    } else if (errno != EINTR) {
      const int error = errno;
      return failure_of(dos_error_for_read(error), error);
    }
  }
}

void DosFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace outro
