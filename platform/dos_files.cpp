// POSIX implementation of the DOS-style file services.
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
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

std::string host_words(int host_errno) { return std::strerror(host_errno); }

// The directory entry that matches `name` without regard to case: the exact spelling if present,
// else the first match in byte order, so the choice never depends on directory order. A directory
// that does not exist is a path not found (76); no match in it is a missing file (53).
std::string find_entry(const std::filesystem::path& directory, std::string_view name, FileFailure& failure) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) {
    const int error = errno;
    failure = {error == ENOENT ? 76 : run_time_error_for_open(error), host_words(error)};
    return {};
  }
  std::vector<std::string> matches;
  while (dirent* entry = readdir(dir)) {
    if (same_name_ignoring_case(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (matches.empty()) {
    failure = {run_time_error_for_open(ENOENT), host_words(ENOENT)};
    return {};
  }
  if (std::find(matches.begin(), matches.end(), name) != matches.end()) return std::string(name);
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

int run_time_error_for_open(int host_errno) {
  switch (host_errno) {
    case ENOENT: return 53;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 76;
    case EMFILE:
    case ENFILE: return 67;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK: return 70;
    case ENXIO:
    case ENODEV: return 68;
    case ENOMEDIUM: return 71;
    case EIO: return 72;
    case ENOMEM: return 7;
    default: return 75;  // access denied, and every other refusal
  }
}

int run_time_error_for_read(int host_errno) {
  switch (host_errno) {
    case EIO:
    case EILSEQ:
    case EBADMSG: return 72;
    case EBADF:
    case EINVAL:
    case EFAULT: return 51;
    case ENOMEM: return 7;
    case ENOMEDIUM: return 71;
    case EISDIR:
    case EACCES: return 75;
    default: return 57;  // general failure of the device
  }
}

FileFailure DosFile::open_for_reading(const std::filesystem::path& directory, std::string_view name) {
  close();
  FileFailure failure;
  const std::string entry = find_entry(directory, name, failure);
  if (failure) return failure;
  path_ = directory / entry;
  // O_NONBLOCK keeps a FIFO without a writer from blocking the open; it is cleared again below.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    return {run_time_error_for_open(error), host_words(error)};
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    return {75, host_words(error)};
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  return {};
}

FileFailure DosFile::read(std::span<std::uint8_t> bytes, std::size_t& count) {
  count = 0;
  for (;;) {
    const ssize_t got = ::read(fd_, bytes.data(), bytes.size());
    if (got >= 0) {
      count = static_cast<std::size_t>(got);
      return {};
    }
    if (errno != EINTR) {
      const int error = errno;
      return {run_time_error_for_read(error), host_words(error)};
    }
  }
}

void DosFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace outro
