// Staging beside the target on Windows: CREATE_NEW creation, a handle that shares no deletion as the
// run's ownership, renames through handles into place.
#include "files/staging_calls.h"
#include "files/windows/windows_files.h"

namespace outro::staging {

namespace {

namespace fs = std::filesystem;

bool is_absent(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

struct Listed {
  std::string name;
  DWORD attributes;
};

// The entries of the folder open as `fd`, "." and ".." left out, read through its handle (a search
// by name would be refused beside a handle that shares no deletion); none when it cannot be listed.
std::optional<std::vector<Listed>> listed_in(int fd) {
  std::vector<Listed> entries;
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

EntryKind kind_of(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::folder;
  return EntryKind::file;
}

// Removes every file of the folder open as `fd` (with DELETE access), then the folder itself.
DWORD remove_folder_by_handle(int fd) {
  const fs::path path = folder_path(fd);
  for (const Listed& entry : listed_in(fd).value_or(std::vector<Listed>{})) {
    if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) DeleteFileW((path / entry.name).c_str());
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!SetFileInformationByHandle(handle_of(fd), FileDispositionInfo, &disposition, sizeof disposition)) {
    return GetLastError();
  }
  return 0;
}

// A staging file shares reading and writing (ffmpeg opens it by its name) but not its deletion: no
// other run can remove or rename it while it is open. A staging folder is held with DELETE access,
// so that it is renamed and removed through its handle alone.
UniqueFd create_entry(const fs::path& path, OutputKind kind) {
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

}  // namespace

std::string_view link_words() { return "a link"; }

HostResult<UniqueFd> open_target_folder(const fs::path& folder, const fs::path& target) {
  UniqueFd fd = descriptor_of(open_folder_handle(folder));
  if (fd.get() < 0) {
    const DWORD code = GetLastError();
    if (is_absent(code) || code == ERROR_DIRECTORY)
      return HostError{"no folder " + folder.string() + " for " + target.string()};
    return HostError{"cannot open the folder " + folder.string() + ": " + windows_reason(code)};
  }
  return fd;
}

HostResult<EntryKind> look_at(int parent, const std::string& name, const fs::path& shown) {
  const DWORD attributes = GetFileAttributesW((folder_path(parent) / name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (is_absent(code)) return EntryKind::absent;
    return HostError{"cannot look at " + shown.string() + ": " + windows_reason(code)};
  }
  return kind_of(attributes);
}

HostResult<UniqueFd> open_listing(int parent, const std::string& name, const fs::path& shown) {
  UniqueFd folder = descriptor_of(open_folder_handle(folder_path(parent) / name));
  if (folder.get() < 0) {
    return HostError{"cannot read the folder " + shown.string() + ": " + windows_reason(GetLastError())};
  }
  return folder;
}

std::optional<std::vector<Entry>> entries_in(int fd) {
  const std::optional<std::vector<Listed>> listed = listed_in(fd);
  if (!listed) return std::nullopt;
  std::vector<Entry> entries;
  for (const Listed& entry : *listed) entries.push_back({entry.name, kind_of(entry.attributes)});
  return entries;
}

HostResult<Created> create_staging(int parent, const std::string& name, OutputKind kind, const fs::path& shown,
                                   UniqueFd& staged) {
  UniqueFd made = create_entry(folder_path(parent) / name, kind);
  if (made.get() < 0) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return Created::name_taken;
    return windows_write_error(shown, code);
  }
  // Held from its creation: the handle shares no deletion.
  staged = std::move(made);
  return Created::ours;
}

// A run that holds its staging entry shares no deletion, so the removal fails.
HostResult<bool> remove_unheld(int parent, const std::string& name, OutputKind kind, const fs::path& shown) {
  const fs::path path = folder_path(parent) / name;
  DWORD removed = 0;
  if (kind == OutputKind::file) {
    removed = DeleteFileW(path.c_str()) ? 0 : GetLastError();
  } else {
    UniqueFd fd = descriptor_of(open_folder_handle(path, DELETE));
    removed = fd.get() < 0 ? GetLastError() : remove_folder_by_handle(fd.get());
  }
  if (removed == ERROR_SHARING_VIOLATION || removed == ERROR_ACCESS_DENIED) return false;
  if (removed != 0 && !is_absent(removed)) {
    return HostError{"cannot remove " + shown.string() + ", left by an earlier run: " + windows_reason(removed)};
  }
  return true;
}

// Held without shared deletion, the staging entry cannot have been moved or replaced.
bool still_staged(int, const std::string&, int) { return true; }

void remove_staged(int parent, const std::string& name, OutputKind kind, UniqueFd& staged) {
  if (kind == OutputKind::folder) {
    remove_folder_by_handle(staged.get());
    staged = UniqueFd();
  } else {
    staged = UniqueFd();
    DeleteFileW((folder_path(parent) / name).c_str());
  }
}

HostResult<bool> rename_into_place(int parent, const std::string& staging, UniqueFd& staged, const std::string& name,
                                   OutputKind kind, const fs::path& shown) {
  const fs::path folder = folder_path(parent);
  if (kind == OutputKind::file) {
    // The handle goes first (a file cannot be renamed by name while it is open without shared
    // deletion); the rename replaces the target entry itself, never what a link names.
    staged = UniqueFd();
    if (!MoveFileExW((folder / staging).c_str(), (folder / name).c_str(), MOVEFILE_REPLACE_EXISTING)) {
      return windows_write_error(shown, GetLastError());
    }
    return true;
  }
  if (rename_by_handle(handle_of(staged.get()), folder / name, false)) return true;
  const DWORD code = GetLastError();
  if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS && code != ERROR_ACCESS_DENIED) {
    return windows_write_error(shown, code);
  }
  return false;
}

HostResult<std::optional<UniqueFd>> hold_folder(int parent, const std::string& name, const fs::path& shown) {
  UniqueFd fd = descriptor_of(open_folder_handle(folder_path(parent) / name, DELETE));
  if (fd.get() < 0) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION) return std::optional<UniqueFd>();
    return windows_write_error(shown, code);
  }
  return std::optional<UniqueFd>(std::move(fd));
}

// Windows renames no folder over another and swaps none.
HostResult<bool> exchange(int, const std::string&, const std::string&, const fs::path&) { return false; }

HostStatus rename_folder(int parent, const std::string&, int fd, const std::string& to, const fs::path& shown) {
  if (!rename_by_handle(handle_of(fd), folder_path(parent) / to, false))
    return windows_write_error(shown, GetLastError());
  return {};
}

std::optional<std::string> remove_folder(int, const std::string&, int fd) {
  if (const DWORD removed = remove_folder_by_handle(fd); removed != 0) return windows_reason(removed);
  return std::nullopt;
}

}  // namespace outro::staging
