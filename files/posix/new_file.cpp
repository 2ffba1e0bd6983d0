// New files through openat with O_CREAT | O_EXCL | O_NOFOLLOW; whole files by write and rename.
#include "files/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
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

HostResult<UniqueFd> open_folder(const std::filesystem::path& folder, const std::filesystem::path& shown) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return write_error(shown, errno);
  return fd;
}

std::optional<ExistingFile> ExistingFile::open(int folder_fd, std::string_view name) {
  // O_NONBLOCK: a FIFO of that name does not keep the open waiting.
  UniqueFd file(::openat(folder_fd, std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return ExistingFile(std::move(file), static_cast<std::uint64_t>(info.st_size));
}

std::optional<std::size_t> read_at(int fd, std::uint64_t offset, std::span<std::uint8_t> bytes) {
  ssize_t got;
  while ((got = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset))) < 0 && errno == EINTR) {
  }
  if (got < 0) return std::nullopt;
  return static_cast<std::size_t>(got);
}

bool ExistingFile::read_at(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
  return outro::read_at(fd_.get(), offset, bytes) == bytes.size();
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
  const std::filesystem::path while_partial = shown_as_partial(shown, partial);
  HostStatus written = write_all(file->get(), bytes, while_partial);
  if (written) written = file->close(while_partial);
  if (written && ::renameat(folder_fd, partial.c_str(), folder_fd, name.c_str()) != 0) {
    written = write_error(while_partial, errno);
  }
  if (!written) ::unlinkat(folder_fd, partial.c_str(), 0);
  return written;
}

}  // namespace outro
