// Staging beside the target: O_EXCL creation, flock for the run's ownership, rename or exchange into place.
#include "files/staged_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace outro {

namespace {

namespace fs = std::filesystem;

constexpr int kAttempts = 3;  // a stale staging entry removed, or one that vanished, is tried again

std::string reason(int error_number) { return std::strerror(error_number); }

// The target without trailing separators, so that "D/" names the folder D.
fs::path plain(const fs::path& target) {
  std::string text = target.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

fs::path folder_of(const fs::path& target) { return target.parent_path().empty() ? "." : target.parent_path(); }

// The folder the target is in, open; the target must name an entry of its own in it.
HostResult<UniqueFd> open_parent(const fs::path& target) {
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") {
    return HostError{target.string() + " names no file or folder of its own; give one inside it"};
  }
  const fs::path folder = folder_of(target);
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

// The names in the folder `fd`, "." and ".." left out.
std::vector<std::string> names_in(int fd) {
  std::vector<std::string> names;
  const int copy = ::dup(fd);
  DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (dir == nullptr) {
    if (copy >= 0) ::close(copy);
    return names;
  }
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

// The first entry of the folder `fd` that is not a regular file `earlier` recognises, described.
std::optional<std::string> foreign_entry(int fd, EarlierOutput earlier) {
  for (const std::string& name : names_in(fd)) {
    struct stat info {};
    if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
      return name + ", a symbolic link";
    }
    if (!S_ISREG(info.st_mode) || !earlier(fd, name)) return name + ", which no earlier run wrote";
  }
  return std::nullopt;
}

// Removes every entry but folders from the folder `fd`, then the folder `name` of `parent`.
int remove_folder(int parent, const std::string& name, int fd) {
  for (const std::string& entry : names_in(fd)) ::unlinkat(fd, entry.c_str(), 0);
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

HostStatus check_entry(int parent, const std::string& name, const fs::path& target, OutputKind kind,
                       EarlierOutput earlier) {
  struct stat info {};
  if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return HostError{"cannot look at " + target.string() + ": " + reason(errno)};
  }
  if (S_ISLNK(info.st_mode)) return HostError{target.string() + " is a symbolic link; name the file or folder itself"};
  if (kind == OutputKind::file) {
    if (S_ISDIR(info.st_mode)) return HostError{target.string() + " is a folder"};
    return {};
  }
  if (!S_ISDIR(info.st_mode)) return HostError{target.string() + " is not a folder"};
  UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) return HostError{"cannot read the folder " + target.string() + ": " + reason(errno)};
  if (const auto foreign = foreign_entry(folder.get(), earlier)) {
    return HostError{target.string() + " holds " + *foreign + "; give a new or empty folder"};
  }
  return {};
}

bool same_entry(int parent, const std::string& name, int fd) {
  struct stat named {}, opened {};
  return ::fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

UniqueFd create_staging(int parent, const std::string& name, OutputKind kind) {
  if (kind == OutputKind::file) {
    return UniqueFd(::openat(parent, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  }
  if (::mkdirat(parent, name.c_str(), 0755) != 0) return UniqueFd();
  return UniqueFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

HostError busy(const fs::path& target) {
  return HostError{"another run is writing " + target.string() + "; try again when it has ended"};
}

}  // namespace

HostStatus StagedOutput::check_target(const fs::path& target, OutputKind kind, EarlierOutput earlier) {
  const fs::path place = plain(target);
  HostResult<UniqueFd> parent = open_parent(place);
  if (!parent) return parent.error();
  return check_entry(parent->get(), place.filename().string(), place, kind, earlier);
}

HostResult<StagedOutput> StagedOutput::open(const fs::path& target, OutputKind kind, EarlierOutput earlier) {
  const fs::path place = plain(target);
  HostResult<UniqueFd> parent = open_parent(place);
  if (!parent) return parent.error();
  const std::string name = place.filename().string();
  if (HostStatus usable = check_entry(parent->get(), name, place, kind, earlier); !usable) return usable.error();

  const std::string staging = partial_name(name);
  const fs::path staging_shown = folder_of(place) / staging;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    UniqueFd staged = create_staging(parent->get(), staging, kind);
    if (staged.get() >= 0) {
      // Another run may have taken the new entry for a stale one in the instant before the lock.
      if (::flock(staged.get(), LOCK_EX | LOCK_NB) != 0) return busy(place);
      return StagedOutput(place, kind, earlier, std::move(*parent), std::move(staged), staging);
    }
    if (errno != EEXIST) return write_error(staging_shown, errno);

    const int directory_flag = kind == OutputKind::folder ? O_DIRECTORY : 0;
    UniqueFd existing(::openat(parent->get(), staging.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | directory_flag));
    if (existing.get() < 0) {
      if (errno == ENOENT) continue;  // its run has just put it in place
      return HostError{staging_shown.string() + " is in the way: " + reason(errno)};
    }
    if (::flock(existing.get(), LOCK_EX | LOCK_NB) != 0) return busy(place);
    if (!same_entry(parent->get(), staging, existing.get())) continue;
    // Unlocked: left by a run that was killed. It is ours to remove.
    const int removed = kind == OutputKind::folder ? remove_folder(parent->get(), staging, existing.get())
                        : ::unlinkat(parent->get(), staging.c_str(), 0) == 0 ? 0
                                                                              : errno;
    if (removed != 0) {
      return HostError{"cannot remove " + staging_shown.string() + ", left by an earlier run: " + reason(removed)};
    }
  }
  return busy(place);
}

StagedOutput::StagedOutput(fs::path target, OutputKind kind, EarlierOutput earlier, UniqueFd parent, UniqueFd staged,
                           std::string staging_name)
    : target_(std::move(target)),
      kind_(kind),
      earlier_(earlier),
      parent_(std::move(parent)),
      staged_(std::move(staged)),
      staging_name_(std::move(staging_name)) {}

StagedOutput::~StagedOutput() {
  if (!done_) remove_staging();
}

void StagedOutput::remove_staging() {
  if (staged_.get() < 0) return;  // moved from
  // What another program put under the staging name is not ours to remove; what was made is.
  const bool named = same_entry(parent_.get(), staging_name_, staged_.get());
  if (kind_ == OutputKind::folder) {
    for (const std::string& entry : names_in(staged_.get())) ::unlinkat(staged_.get(), entry.c_str(), 0);
    if (named) ::unlinkat(parent_.get(), staging_name_.c_str(), AT_REMOVEDIR);
  } else if (named) {
    ::unlinkat(parent_.get(), staging_name_.c_str(), 0);
  } else {
    // Moved elsewhere under another name: emptied of what was written (nothing more can be done).
    [[maybe_unused]] const int emptied = ::ftruncate(staged_.get(), 0);
  }
}

HostStatus StagedOutput::commit() {
  const std::string name = target_.filename().string();
  // Another program may have moved the staging entry away and put a link or a file of its own
  // under its name: only what this run made is put in place. (A swap in the instant between this
  // look and the rename gains nothing that renaming the target afterwards would not.)
  if (!same_entry(parent_.get(), staging_name_, staged_.get())) {
    return HostError{(folder_of(target_) / staging_name_).string() +
                     " is no longer what this run made (another program replaced it); " + target_.string() +
                     " was not put in place"};
  }
  if (::renameat(parent_.get(), staging_name_.c_str(), parent_.get(), name.c_str()) != 0) {
    // A rename replaces a file or an empty folder; a folder with an earlier output is swapped out.
    if (kind_ == OutputKind::file || (errno != EEXIST && errno != ENOTEMPTY)) return write_error(target_, errno);
    if (HostStatus replaced = replace_folder(name); !replaced) return replaced;
  }
  done_ = true;
  return {};
}

HostStatus StagedOutput::replace_folder(const std::string& name) {
  if (HostStatus usable = check_entry(parent_.get(), name, target_, kind_, earlier_); !usable) return usable;
  UniqueFd old(::openat(parent_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (old.get() < 0) return write_error(target_, errno);
  // Held while the earlier folder sits under the staging name, so no other run takes it for its own.
  if (::flock(old.get(), LOCK_EX | LOCK_NB) != 0) return busy(target_);
  std::string old_name = staging_name_;
  if (::renameat2(parent_.get(), staging_name_.c_str(), parent_.get(), name.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return write_error(target_, errno);
    // A file system without the exchange: the earlier folder moves aside first.
    old_name = partial_name(name + ".replaced");
    if (::renameat(parent_.get(), name.c_str(), parent_.get(), old_name.c_str()) != 0) {
      return write_error(target_, errno);
    }
    if (::renameat(parent_.get(), staging_name_.c_str(), parent_.get(), name.c_str()) != 0) {
      const int error = errno;
      ::renameat(parent_.get(), old_name.c_str(), parent_.get(), name.c_str());
      return write_error(target_, error);
    }
  }
  if (const int removed = remove_folder(parent_.get(), old_name, old.get()); removed != 0) {
    return HostError{"cannot remove the earlier output, now " + (folder_of(target_) / old_name).string() + ": " +
                     reason(removed)};
  }
  return {};
}

}  // namespace outro
