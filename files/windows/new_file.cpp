// New files through CreateFileW with CREATE_NEW (an existing entry, a link included, refuses it);
// whole files by write and a replacing rename.
#include "files/new_file.h"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/windows/windows_files.h"

namespace outro {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::_close(fd_);
}

HostStatus UniqueFd::close(const std::filesystem::path& shown) {
  const int fd = std::exchange(fd_, -1);
  // Windows reports a failed write at the write itself; closing a handle does not fail.
  if (fd >= 0 && ::_close(fd) != 0) return write_error(shown, errno);
  return {};
}

HostError write_error(const std::filesystem::path& shown, int error_number) {
  return HostError{"cannot write " + shown.string() + ": " + std::strerror(error_number)};
}

HostResult<UniqueFd> open_folder(const std::filesystem::path& folder, const std::filesystem::path& shown) {
  UniqueFd fd = descriptor_of(open_folder_handle(folder));
  if (fd.get() < 0) return windows_write_error(shown, GetLastError());
  return fd;
}

std::optional<ExistingFile> ExistingFile::open(int folder_fd, std::string_view name) {
  const std::filesystem::path path = folder_path(folder_fd) / std::string(name);
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    CloseHandle(handle);
    return std::nullopt;
  }
  UniqueFd fd = descriptor_of(handle);
  if (fd.get() < 0) return std::nullopt;
  return ExistingFile(std::move(fd), std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
}

std::optional<std::size_t> read_at(int fd, std::uint64_t offset, std::span<std::uint8_t> bytes) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (ReadFile(handle_of(fd), bytes.data(), static_cast<DWORD>(bytes.size()), &got, &at)) return got;
  if (GetLastError() == ERROR_HANDLE_EOF) return 0;
  errno = EIO;
  return std::nullopt;
}

bool ExistingFile::read_at(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
  return outro::read_at(fd_.get(), offset, bytes) == bytes.size();
}

std::string partial_name(const std::string& name) { return "." + name + ".partial"; }

HostResult<UniqueFd> create_new_file(int folder_fd, const std::string& name, const std::filesystem::path& shown) {
  const std::filesystem::path path = folder_path(folder_fd) / name;
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return windows_write_error(shown, GetLastError());
  UniqueFd fd = descriptor_of(handle);
  if (fd.get() < 0) return write_error(shown, errno);
  return fd;
}

HostStatus write_all(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& shown) {
  const HANDLE handle = handle_of(fd);
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(handle, bytes.data(), piece, &written, nullptr)) return windows_write_error(shown, GetLastError());
    bytes = bytes.subspan(written);
  }
  return {};
}

HostStatus write_whole_file(int folder_fd, const std::string& name, std::span<const std::uint8_t> bytes,
                            const std::filesystem::path& shown) {
  const std::filesystem::path folder = folder_path(folder_fd);
  const std::string partial = partial_name(name);
  HostResult<UniqueFd> file = create_new_file(folder_fd, partial, shown);
  if (!file) return file.error();
  const std::filesystem::path while_partial = shown_as_partial(shown, partial);
  HostStatus written = write_all(file->get(), bytes, while_partial);
  // Renamed through its own handle, so that nothing can take the name between the write and the rename.
  if (written && !rename_by_handle(handle_of(file->get()), folder / name, true)) {
    written = windows_write_error(while_partial, GetLastError());
  }
  const HostStatus closed = file->close(shown);
  if (!written) DeleteFileW((folder / partial).c_str());
  return written ? closed : written;
}

}  // namespace outro
