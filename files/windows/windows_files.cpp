// Handles under C descriptors, folder paths from handles, renames through a handle.
#include "files/windows/windows_files.h"

#include <fcntl.h>
#include <io.h>

#include <cstring>
#include <vector>

namespace outro {

UniqueFd descriptor_of(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return UniqueFd();
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return UniqueFd(fd);
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

std::filesystem::path path_of(int fd) {
  const HANDLE handle = handle_of(fd);
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return {};
    if (length < path.size()) {
      const std::wstring text(path.data(), length);
      if (text.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + text.substr(8);
      if (text.starts_with(L"\\\\?\\")) return text.substr(4);
      return text;
    }
    path.resize(length + 1);
  }
}

HANDLE open_folder_handle(const std::filesystem::path& path, DWORD access) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY | access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

std::string windows_reason(DWORD code) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                      MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  std::string words(text, length);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) words.pop_back();
  return words.empty() ? "Windows error " + std::to_string(code) : words;
}

HostError windows_write_error(const std::filesystem::path& shown, DWORD code) {
  return HostError{"cannot write " + shown.string() + ": " + windows_reason(code)};
}

bool rename_by_handle(HANDLE handle, const std::filesystem::path& to, bool replace) {
  const std::wstring target = to.wstring();
  const std::size_t bytes = sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, target.data(), info->FileNameLength);
  return SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(bytes)) != 0;
}

}  // namespace outro
