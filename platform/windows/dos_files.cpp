// Windows implementation of the DOS-style file services: Windows' error codes, which continue
// DOS's, become DOS error codes.
#include "platform/dos_files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace outro {

namespace {

// Windows' own words for `code`, without the line end it adds.
std::string text_of(DWORD code) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      text, sizeof text, nullptr);
  std::string words(text, length);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) words.pop_back();
  return words.empty() ? "error " + std::to_string(code) : words;
}

DosError dos_error_for_windows(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return DosError::file_not_found;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE: return DosError::path_not_found;
    case ERROR_TOO_MANY_OPEN_FILES: return DosError::too_many_open_files;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return DosError::sharing_violation;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return DosError::insufficient_memory;
    case ERROR_NOT_READY: return DosError::drive_not_ready;
    case ERROR_CRC: return DosError::crc_error;
    case ERROR_READ_FAULT: return DosError::read_fault;
    case ERROR_INVALID_HANDLE: return DosError::invalid_handle;
    default: return DosError::access_denied;  // and every other refusal
  }
}

}  // namespace

// The C library's errno values, for callers that have one.
DosError dos_error_for_open(int host_errno) {
  switch (host_errno) {
    case ENOENT: return DosError::file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG: return DosError::path_not_found;
    case EMFILE:
    case ENFILE: return DosError::too_many_open_files;
    case EBUSY: return DosError::sharing_violation;
    case ENXIO:
    case ENODEV: return DosError::unknown_unit;
    case EIO: return DosError::read_fault;
    case ENOMEM: return DosError::insufficient_memory;
    default: return DosError::access_denied;
  }
}

DosError dos_error_for_read(int host_errno) {
  switch (host_errno) {
    case EIO: return DosError::read_fault;
    case EILSEQ: return DosError::crc_error;
    case EBADF: return DosError::invalid_handle;
    case EINVAL:
    case EFAULT: return DosError::bad_request_length;
    case ENOMEM: return DosError::insufficient_memory;
    case EISDIR:
    case EACCES: return DosError::access_denied;
    default: return DosError::general_failure;
  }
}

// Windows' names are matched without regard to case by the file system itself.
DosResult<void> DosFile::open_for_reading(const std::filesystem::path& directory, std::string_view name) {
  close();
  path_ = directory / std::string(name);
  const HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A folder of that name is refused as access denied, as DOS does.
    const DWORD attributes = GetFileAttributesW(path_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return DosFailure{DosError::access_denied, "it is a folder"};
    }
    return DosFailure{dos_error_for_windows(code), text_of(code)};
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    return DosFailure{DosError::too_many_open_files, std::strerror(errno)};
  }
  may_block_ = GetFileType(file) == FILE_TYPE_PIPE;  // a pipe's reads wait; the front end is asked first
  fd_ = fd;
  return {};
}

DosResult<std::size_t> DosFile::read(std::span<std::uint8_t> bytes, FrontEnd& host) {
  if (may_block_) host.wait_readable(fd_);
  DWORD got = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
  if (ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(fd_)), bytes.data(), wanted, &got, nullptr)) return got;
  const DWORD code = GetLastError();
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return std::size_t{0};  // the writer has gone: the end
  return DosFailure{code == ERROR_INVALID_HANDLE ? DosError::invalid_handle : DosError::read_fault, text_of(code)};
}

void DosFile::close() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
}

}  // namespace outro
