// New files through openat with O_CREAT | O_EXCL | O_NOFOLLOW; whole files by write and rename.
#include "files/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace outro {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

HostStatus UniqueFd::close(const std::filesystem::path& shown) {
  const int fd = std::exchange(fd_, -1);
  // Linux releases the descriptor even when close fails, so it is never retried.
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return write_error(shown, errno);
  return {};
}

HostError write_error(const std::filesystem::path& shown, int error_number) {
  return HostError{"cannot write " + shown.string() + ": " + std::strerror(error_number)};
}

std::string partial_name(const std::string& name) { return "." + name + ".partial"; }

HostResult<UniqueFd> create_new_file(int folder_fd, const std::string& name, const std::filesystem::path& shown) {
  const int fd = ::openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return write_error(shown, errno);
  return UniqueFd(fd);
}

HostStatus write_all(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& shown) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return write_error(shown, errno);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

HostStatus write_whole_file(int folder_fd, const std::string& name, std::span<const std::uint8_t> bytes,
                            const std::filesystem::path& shown) {
  const std::string partial = partial_name(name);
  HostResult<UniqueFd> file = create_new_file(folder_fd, partial, shown);
  if (!file) return file.error();
  HostStatus written = write_all(file->get(), bytes, shown);
  if (written) written = file->close(shown);
  if (written && ::renameat(folder_fd, partial.c_str(), folder_fd, name.c_str()) != 0) {
    written = write_error(shown, errno);
  }
  if (!written) ::unlinkat(folder_fd, partial.c_str(), 0);
  return written;
}

}  // namespace outro
