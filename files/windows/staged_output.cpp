// Staging beside the target on Windows: CREATE_NEW creation, a handle that shares no deletion as the
// run's ownership, renames through handles into place.
#include "files/staged_output.h"

#include <optional>
#include <vector>

#include "files/windows/windows_files.h"

namespace outro {

namespace {

namespace fs = std::filesystem;

constexpr int kAttempts = 3;  // a stale staging entry removed, or one that vanished, is tried again

// The target without trailing separators, so that "D\" names the folder D.
fs::path plain(const fs::path& target) {
  std::string text = target.string();
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

fs::path folder_of(const fs::path& target) { return target.parent_path().empty() ? "." : target.parent_path(); }

bool is_absent(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// The folder the target is in, open; the target must name an entry of its own in it.
HostResult<UniqueFd> open_parent(const fs::path& target) {
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") {
    return HostError{target.string() + " names no file or folder of its own; give one inside it"};
  }
  const fs::path folder = folder_of(target);
  UniqueFd fd = descriptor_of(open_folder_handle(folder));
  if (fd.get() < 0) {
    const DWORD code = GetLastError();
    if (is_absent(code) || code == ERROR_DIRECTORY)
      return HostError{"no folder " + folder.string() + " for " + target.string()};
    return HostError{"cannot open the folder " + folder.string() + ": " + windows_reason(code)};
  }
  return fd;
}

struct Entry {
  std::string name;
  DWORD attributes;
};

// The entries of the folder open as `fd`, "." and ".." left out, read through its handle (a search
// by name would be refused beside a handle that shares no deletion); none when it cannot be listed.
std::optional<std::vector<Entry>> entries_in(int fd) {
  std::vector<Entry> entries;
  alignas(8) unsigned char buffer[64 * 1024];
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(handle_of(fd), kind, buffer, sizeof buffer)) {
      if (GetLastError() == ERROR_NO_MORE_FILES) return entries;
      return std::nullopt;
    }
    kind = FileIdBothDirectoryInfo;
    for (std::size_t at = 0;;) {
      const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
      const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") entries.push_back({fs::path(name).string(), info->FileAttributes});
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }
}

// The first entry of the folder `fd` that is not a regular file `earlier` recognises, described.
std::optional<std::string> foreign_entry(int fd, EarlierOutput earlier) {
  const std::optional<std::vector<Entry>> entries = entries_in(fd);
  if (!entries) return "entries that cannot be listed";
  for (const Entry& entry : *entries) {
    if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return entry.name + ", a link";
    if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !earlier(fd, entry.name)) {
      return entry.name + ", which no earlier run wrote";
    }
  }
  return std::nullopt;
}

// Removes every file of the folder open as `fd` (with DELETE access), then the folder itself.
DWORD remove_folder(int fd) {
  const fs::path path = folder_path(fd);
  for (const Entry& entry : entries_in(fd).value_or(std::vector<Entry>{})) {
    if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) DeleteFileW((path / entry.name).c_str());
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!SetFileInformationByHandle(handle_of(fd), FileDispositionInfo, &disposition, sizeof disposition)) {
    return GetLastError();
  }
  return 0;
}

HostStatus check_entry(int parent, const std::string& name, const fs::path& target, OutputKind kind,
                       EarlierOutput earlier) {
  const fs::path path = folder_path(parent) / name;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (is_absent(code)) return {};
    return HostError{"cannot look at " + target.string() + ": " + windows_reason(code)};
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return HostError{target.string() + " is a link; name the file or folder itself"};
  }
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (kind == OutputKind::file) {
    if (folder) return HostError{target.string() + " is a folder"};
    return {};
  }
  if (!folder) return HostError{target.string() + " is not a folder"};
  UniqueFd opened = descriptor_of(open_folder_handle(path));
  if (opened.get() < 0) {
    return HostError{"cannot read the folder " + target.string() + ": " + windows_reason(GetLastError())};
  }
  if (const auto foreign = foreign_entry(opened.get(), earlier)) {
    return HostError{target.string() + " holds " + *foreign + "; give a new or empty folder"};
  }
  return {};
}

// A staging file shares reading and writing (ffmpeg opens it by its name) but not its deletion: no
// other run can remove or rename it while it is open. A staging folder is held with DELETE access,
// so that it is renamed and removed through its handle alone.
UniqueFd create_staging(const fs::path& path, OutputKind kind) {
  if (kind == OutputKind::file) {
    return descriptor_of(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
  }
  if (!CreateDirectoryW(path.c_str(), nullptr)) return UniqueFd();
  UniqueFd fd = descriptor_of(open_folder_handle(path, DELETE));
  if (fd.get() < 0) {
    const DWORD code = GetLastError();
    RemoveDirectoryW(path.c_str());
    SetLastError(code);
  }
  return fd;
}

// Removes a staging entry nobody holds: a run that holds it shares no deletion, so the removal fails.
DWORD remove_stale(const fs::path& path, OutputKind kind) {
  if (kind == OutputKind::file) return DeleteFileW(path.c_str()) ? 0 : GetLastError();
  UniqueFd fd = descriptor_of(open_folder_handle(path, DELETE));
  if (fd.get() < 0) return GetLastError();
  return remove_folder(fd.get());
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
  const fs::path staging_path = folder_path(parent->get()) / staging;
  const fs::path staging_shown = folder_of(place) / staging;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    UniqueFd staged = create_staging(staging_path, kind);
    if (staged.get() >= 0) return StagedOutput(place, kind, earlier, std::move(*parent), std::move(staged), staging);
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return windows_write_error(staging_shown, code);
    const DWORD removed = remove_stale(staging_path, kind);
    if (removed == ERROR_SHARING_VIOLATION || removed == ERROR_ACCESS_DENIED) return busy(place);
    if (removed != 0 && !is_absent(removed)) {
      return HostError{"cannot remove " + staging_shown.string() +
                       ", left by an earlier run: " + windows_reason(removed)};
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
  if (kind_ == OutputKind::folder) {
    remove_folder(staged_.get());
    staged_ = UniqueFd();
  } else {
    staged_ = UniqueFd();
    DeleteFileW((folder_path(parent_.get()) / staging_name_).c_str());
  }
}

HostStatus StagedOutput::commit() {
  const fs::path folder = folder_path(parent_.get());
  const std::string name = target_.filename().string();
  if (kind_ == OutputKind::file) {
    // The handle goes first (a file cannot be renamed by name while it is open without shared
    // deletion); the rename replaces the target entry itself, never what a link names.
    staged_ = UniqueFd();
    if (!MoveFileExW((folder / staging_name_).c_str(), (folder / name).c_str(), MOVEFILE_REPLACE_EXISTING)) {
      return windows_write_error(target_, GetLastError());
    }
    done_ = true;
    return {};
  }
  if (!rename_by_handle(handle_of(staged_.get()), folder / name, false)) {
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS && code != ERROR_ACCESS_DENIED) {
      return windows_write_error(target_, code);
    }
    if (HostStatus replaced = replace_folder(name); !replaced) return replaced;
  }
  done_ = true;
  return {};
}

// Windows renames no folder over another: the earlier one moves aside, the new one into place, and
// the earlier one is removed.
HostStatus StagedOutput::replace_folder(const std::string& name) {
  if (HostStatus usable = check_entry(parent_.get(), name, target_, kind_, earlier_); !usable) return usable;
  const fs::path folder = folder_path(parent_.get());
  UniqueFd old = descriptor_of(open_folder_handle(folder / name, DELETE));
  if (old.get() < 0) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION) return busy(target_);
    return windows_write_error(target_, code);
  }
  const std::string old_name = partial_name(name + ".replaced");
  if (!rename_by_handle(handle_of(old.get()), folder / old_name, false)) {
    return windows_write_error(target_, GetLastError());
  }
  if (!rename_by_handle(handle_of(staged_.get()), folder / name, false)) {
    const DWORD code = GetLastError();
    rename_by_handle(handle_of(old.get()), folder / name, false);
    return windows_write_error(target_, code);
  }
  if (const DWORD removed = remove_folder(old.get()); removed != 0) {
    return HostError{"cannot remove the earlier output, now " + (folder_of(target_) / old_name).string() + ": " +
                     windows_reason(removed)};
  }
  return {};
}

}  // namespace outro
