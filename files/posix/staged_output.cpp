// Staging beside the target: O_EXCL creation, flock for the run's ownership, rename or exchange into place.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/staging_calls.h"

namespace outro::staging {

namespace {

namespace fs = std::filesystem;

std::string reason(int error_number) { return std::strerror(error_number); }

// The names in the folder `fd`, "." and ".." left out; none when it cannot be read.
std::optional<std::vector<std::string>> names_in(int fd) {
  const int copy = ::dup(fd);
  DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (dir == nullptr) {
    if (copy >= 0) ::close(copy);
    return std::nullopt;
  }
  std::vector<std::string> names;
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

// Removes every entry but folders from the folder `fd`.
void remove_files(int fd) {
  for (const std::string& entry : names_in(fd).value_or(std::vector<std::string>{})) ::unlinkat(fd, entry.c_str(), 0);
}

EntryKind kind_of(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return EntryKind::link;
  if (S_ISDIR(info.st_mode)) return EntryKind::folder;
  if (S_ISREG(info.st_mode)) return EntryKind::file;
  return EntryKind::other;
}

bool same_entry(int parent, const std::string& name, int fd) {
  struct stat named {
  }, opened{};
  return ::fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

UniqueFd create_entry(int parent, const std::string& name, OutputKind kind) {
  if (kind == OutputKind::file) {
    return UniqueFd(::openat(parent, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  }
  if (::mkdirat(parent, name.c_str(), 0755) != 0) return UniqueFd();
  return UniqueFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool hold(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

}  // namespace

std::string_view link_words() { return "a symbolic link"; }

HostResult<UniqueFd> open_target_folder(const fs::path& folder, const fs::path& target) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return HostError{"no folder " + folder.string() + " for " + target.string()};
    }
    return HostError{"cannot open the folder " + folder.string() + ": " + reason(errno)};
  }
  if (::faccessat(fd.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    return HostError{"cannot write into " + folder.string() + ": " + reason(errno)};
  }
  return fd;
}

HostResult<EntryKind> look_at(int parent, const std::string& name, const fs::path& shown) {
  struct stat info {};
  if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return EntryKind::absent;
    return HostError{"cannot look at " + shown.string() + ": " + reason(errno)};
  }
  return kind_of(info);
}

HostResult<UniqueFd> open_listing(int parent, const std::string& name, const fs::path& shown) {
  UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) return HostError{"cannot read the folder " + shown.string() + ": " + reason(errno)};
  return folder;
}

std::optional<std::vector<Entry>> entries_in(int fd) {
  const std::optional<std::vector<std::string>> names = names_in(fd);
  if (!names) return std::nullopt;
  std::vector<Entry> entries;
  for (const std::string& name : *names) {
    struct stat info {};
    // One that went since the listing is nothing an earlier run is known to have written.
    const bool looked = ::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    entries.push_back({name, looked ? kind_of(info) : EntryKind::other});
  }
  return entries;
}

HostResult<Created> create_staging(int parent, const std::string& name, OutputKind kind, const fs::path& shown,
                                   UniqueFd& staged) {
  UniqueFd made = create_entry(parent, name, kind);
  if (made.get() < 0) {
    if (errno == EEXIST) return Created::name_taken;
    return write_error(shown, errno);
  }
  staged = std::move(made);
  // The lock comes a moment after the creation, in which another run may take the entry for stale.
  return hold(staged.get()) ? Created::ours : Created::held_by_another_run;
}

HostResult<bool> remove_unheld(int parent, const std::string& name, OutputKind kind, const fs::path& shown) {
  const int directory_flag = kind == OutputKind::folder ? O_DIRECTORY : 0;
  UniqueFd existing(::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | directory_flag));
  if (existing.get() < 0) {
    if (errno == ENOENT) return true;  // its run has just put it in place
    return HostError{shown.string() + " is in the way: " + reason(errno)};
  }
  if (!hold(existing.get())) return false;
  // Another entry under the name since it was opened: looked at again on the next attempt.
  if (!same_entry(parent, name, existing.get())) return true;
  if (kind == OutputKind::folder) remove_files(existing.get());
  if (::unlinkat(parent, name.c_str(), kind == OutputKind::folder ? AT_REMOVEDIR : 0) != 0) {
    return HostError{"cannot remove " + shown.string() + ", left by an earlier run: " + reason(errno)};
  }
  return true;
}

bool still_staged(int parent, const std::string& name, int staged) { return same_entry(parent, name, staged); }

void remove_staged(int parent, const std::string& name, OutputKind kind, UniqueFd& staged) {
  // What another program put under the staging name is not ours to remove; what was made is.
  const bool named = same_entry(parent, name, staged.get());
  if (kind == OutputKind::folder) {
    remove_files(staged.get());
    if (named) ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
  } else if (named) {
    ::unlinkat(parent, name.c_str(), 0);
  } else {
    // Moved elsewhere under another name: emptied of what was written (nothing more can be done).
    [[maybe_unused]] const int emptied = ::ftruncate(staged.get(), 0);
  }
  staged = UniqueFd();
}

HostResult<bool> rename_into_place(int parent, const std::string& staging, UniqueFd&, const std::string& name,
                                   OutputKind kind, const fs::path& shown) {
  if (::renameat(parent, staging.c_str(), parent, name.c_str()) == 0) return true;
  // A rename replaces a file or an empty folder, not a folder with an earlier output.
  if (kind == OutputKind::file || (errno != EEXIST && errno != ENOTEMPTY)) return write_error(shown, errno);
  return false;
}

HostResult<std::optional<UniqueFd>> hold_folder(int parent, const std::string& name, const fs::path& shown) {
  UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return write_error(shown, errno);
  if (!hold(fd.get())) return std::optional<UniqueFd>();
  return std::optional<UniqueFd>(std::move(fd));
}

HostResult<bool> exchange(int parent, const std::string& first, const std::string& second, const fs::path& shown) {
  if (::renameat2(parent, first.c_str(), parent, second.c_str(), RENAME_EXCHANGE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) return false;
  return write_error(shown, errno);
}

HostStatus rename_folder(int parent, const std::string& from, int, const std::string& to, const fs::path& shown) {
  if (::renameat(parent, from.c_str(), parent, to.c_str()) != 0) return write_error(shown, errno);
  return {};
}

std::optional<std::string> remove_folder(int parent, const std::string& name, int fd) {
  remove_files(fd);
  if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) return reason(errno);
  return std::nullopt;
}

}  // namespace outro::staging
