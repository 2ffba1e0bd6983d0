// What the Windows files share: descriptors over handles, a folder's path, Windows' error texts.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "files/new_file.h"

namespace outro {

// A descriptor of the C library that owns `handle` (closed with it), or none.
UniqueFd descriptor_of(HANDLE handle);
HANDLE handle_of(int fd);

// The path of the file or folder open as `fd`, without the \\?\ that Windows puts before it (some
// calls, Wine's among them, find nothing under it); empty when unknown. A folder is held without
// sharing its deletion, so it cannot be renamed or removed while it is open: names below it stay
// its own.
std::filesystem::path path_of(int fd);
inline std::filesystem::path folder_path(int folder_fd) { return path_of(folder_fd); }

// Opens the folder `path` so (FILE_FLAG_BACKUP_SEMANTICS, no FILE_SHARE_DELETE); `access` adds to
// reading its attributes (DELETE, to rename it by the handle).
HANDLE open_folder_handle(const std::filesystem::path& path, DWORD access = 0);

// Windows' own words for `code`.
std::string windows_reason(DWORD code);
// "cannot write FILE: REASON" for Windows' error `code`.
HostError windows_write_error(const std::filesystem::path& shown, DWORD code);

// Renames the entry open as `handle` (opened with DELETE access) to `to`, replacing a file there
// when `replace`.
bool rename_by_handle(HANDLE handle, const std::filesystem::path& to, bool replace);

}  // namespace outro
