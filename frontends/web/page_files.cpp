// The page's files in memory behind the system calls that opendir, open, fstat and read make, in
// place of emscripten's file system, whose JavaScript weighs more than the page's size budget leaves.
#include "frontends/web/page_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <wasi/api.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace outro::page {

namespace {

struct File {
  std::string folder, name;
  std::vector<std::uint8_t> bytes;
};

// One open file (its index in the files) or folder (its path), and where it is in it.
struct OpenFile {
  bool open = false;
  std::size_t file = 0;
  std::string folder;        // empty for a file
  std::size_t position = 0;  // a file's byte, or a folder's entry ("." and ".." first)
  int flags = 0;
};

// The files, and the open ones by descriptor less 3 (after standard input, output and error). The
// libc's system calls reach them without a context, so they are the program's one instance, never
// destroyed.
struct Files {
  std::vector<File> files;
  std::vector<OpenFile> open;

  OpenFile* find(long fd) {
    const std::size_t slot = static_cast<std::size_t>(fd - 3);
    return fd >= 3 && slot < open.size() && open[slot].open ? &open[slot] : nullptr;
  }
};

Files& files() {
  static Files& the_files = *new Files;
  return the_files;
}

std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// What is at `path`: -ENOENT, 0 for a folder (a folder of some file), or 1 for a file, whose index
// goes to `file`.
int look_up(std::string_view path, std::size_t& file) {
  path = without_trailing_slashes(path);
  const std::size_t slash = path.rfind('/');
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view{} : path.substr(0, std::max<std::size_t>(slash, 1));
  const std::string_view name = path.substr(slash + 1);
  bool is_folder = false;
  for (std::size_t i = 0; i < files().files.size(); ++i) {
    const File& each = files().files[i];
    if (each.folder == folder && each.name == name) {
      file = i;
      return 1;
    }
    is_folder = is_folder || each.folder == path;
  }
  return is_folder ? 0 : -ENOENT;
}

void describe(int found, std::size_t file, struct stat& info) {
  info = {};
  info.st_mode = found == 1 ? (S_IFREG | 0444) : (S_IFDIR | 0555);
  info.st_size = found == 1 ? static_cast<off_t>(files().files[file].bytes.size()) : 0;
  info.st_nlink = 1;
  info.st_blksize = 4096;
}

}  // namespace

void store_file(const std::string& folder, const std::string& name, std::vector<std::uint8_t> bytes) {
  for (File& file : files().files) {
    if (file.folder == folder && file.name == name) {
      file.bytes = std::move(bytes);
      return;
    }
  }
  files().files.push_back({folder, name, std::move(bytes)});
}

}  // namespace outro::page

using outro::page::files;
using outro::page::OpenFile;

// The calls of emscripten's libc (their JavaScript counterparts are left out: -sFILESYSTEM=0).
// Each returns a negative errno on failure, the WASI ones a positive one. Memory files are never
// written: the page stores them whole (store_file).
extern "C" {

long __syscall_open(long path, long flags, ...) {
  OpenFile file;
  const int found = outro::page::look_up(reinterpret_cast<const char*>(path), file.file);
  if (found < 0) return found;
  if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) != 0) return found == 0 ? -EISDIR : -EACCES;
  if (found == 1 && (flags & O_DIRECTORY) != 0) return -ENOTDIR;
  if (found == 0) file.folder = outro::page::without_trailing_slashes(reinterpret_cast<const char*>(path));
  file.flags = static_cast<int>(flags);
  file.open = true;
  std::vector<OpenFile>& open = files().open;
  const auto slot = std::find_if(open.begin(), open.end(), [](const OpenFile& f) { return !f.open; });
  const long fd = 3 + (slot - open.begin());
  if (slot == open.end()) {
    open.push_back(std::move(file));
  } else {
    *slot = std::move(file);
  }
  return fd;
}

long __syscall_fstat64(long fd, long buf) {
  const OpenFile* file = files().find(fd);
  if (!file) return -EBADF;
  outro::page::describe(file->folder.empty() ? 1 : 0, file->file, *reinterpret_cast<struct stat*>(buf));
  return 0;
}

long __syscall_fstatat64(long /*dirfd*/, long path, long buf, long /*flags*/) {
  std::size_t file = 0;
  const int found = outro::page::look_up(reinterpret_cast<const char*>(path), file);
  if (found < 0) return found;
  outro::page::describe(found, file, *reinterpret_cast<struct stat*>(buf));
  return 0;
}

long __syscall_fcntl64(long fd, long cmd, ...) {
  OpenFile* file = files().find(fd);
  if (!file) return -EBADF;
  switch (cmd) {
    case F_GETFL: return file->flags;
    case F_SETFL: {
      va_list arguments;
      va_start(arguments, cmd);
      file->flags = (file->flags & O_ACCMODE) | (va_arg(arguments, int) & ~O_ACCMODE);
      va_end(arguments);
      return 0;
    }
    case F_GETFD:
    case F_SETFD: return 0;
    default: return -EINVAL;
  }
}

// A folder's entries as struct dirent records, as many as fit in `count` bytes: ".", ".." and the
// folder's files.
long __syscall_getdents64(long fd, long dirp, long count) {
  OpenFile* folder = files().find(fd);
  if (!folder) return -EBADF;
  if (folder->folder.empty()) return -ENOTDIR;
  std::vector<std::string_view> names{".", ".."};
  for (const outro::page::File& file : files().files) {
    if (file.folder == folder->folder && file.name.size() < sizeof(dirent::d_name)) names.push_back(file.name);
  }
  auto* out = reinterpret_cast<std::uint8_t*>(dirp);
  long written = 0;
  for (; folder->position < names.size(); ++folder->position) {
    const std::string_view name = names[folder->position];
    const std::size_t size = (offsetof(dirent, d_name) + name.size() + 1 + 7) / 8 * 8;
    if (written + static_cast<long>(size) > count) break;
    dirent entry{};
    entry.d_ino = folder->position + 1;
    entry.d_off = static_cast<off_t>(folder->position + 1);
    entry.d_reclen = static_cast<unsigned short>(size);
    entry.d_type = folder->position < 2 ? DT_DIR : DT_REG;
    std::memcpy(entry.d_name, name.data(), name.size());
    std::memcpy(out + written, &entry, size);
    written += static_cast<long>(size);
  }
  return written == 0 && folder->position < names.size() ? -EINVAL : written;
}

// Memory files are always ready.
long __syscall_poll(long fds, long nfds, long /*timeout*/) {
  auto* ready = reinterpret_cast<pollfd*>(fds);
  for (long i = 0; i < nfds; ++i) ready[i].revents = static_cast<short>(ready[i].events & POLLIN);
  return nfds;
}

__wasi_errno_t __wasi_fd_read(__wasi_fd_t fd, const __wasi_iovec_t* iovs, size_t iovs_len, __wasi_size_t* nread) {
  OpenFile* file = files().find(fd);
  if (!file) return __WASI_ERRNO_BADF;
  if (!file->folder.empty()) return __WASI_ERRNO_ISDIR;
  const std::vector<std::uint8_t>& bytes = files().files[file->file].bytes;
  __wasi_size_t got = 0;
  for (size_t i = 0; i < iovs_len; ++i) {
    const std::size_t n = std::min(iovs[i].buf_len, bytes.size() - std::min(file->position, bytes.size()));
    std::memcpy(iovs[i].buf, bytes.data() + file->position, n);
    file->position += n;
    got += static_cast<__wasi_size_t>(n);
  }
  *nread = got;
  return 0;
}

__wasi_errno_t __wasi_fd_close(__wasi_fd_t fd) {
  OpenFile* file = files().find(fd);
  if (!file) return __WASI_ERRNO_BADF;
  *file = OpenFile{};
  return 0;
}

}  // extern "C"
