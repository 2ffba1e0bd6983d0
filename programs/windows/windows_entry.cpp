// Standard error of a Windows-subsystem program: inherited, the parent's console, or a message box.
#include "programs/windows/windows_entry.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace outro {

namespace {

bool has_standard_error() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  return error != nullptr && error != INVALID_HANDLE_VALUE && GetFileType(error) != FILE_TYPE_UNKNOWN;
}

std::wstring wide(const std::string& utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
  return text;
}

}  // namespace

int run_windows_program(const wchar_t* title, const std::function<int()>& body) {
  if (has_standard_error()) return body();
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stderr);
    std::freopen("CONOUT$", "w", stdout);
    return body();
  }
  // No console: the lines go to a temporary file, read back at the end. Started without standard
  // handles (from Explorer), standard error has no descriptor (-2), and Wine's C runtime reopens no
  // stream without one: it is given its usual number first.
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (_fileno(stderr) < 0) stderr->_file = 2;
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"out", 0, name) == 0 ||
      _wfreopen(name, L"w+b", stderr) == nullptr) {
    return body();
  }
  const int status = body();
  std::fflush(stderr);
  std::string text;
  std::rewind(stderr);
  for (int c; (c = std::fgetc(stderr)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(stderr);
  DeleteFileW(name);
  if (status != 0 && !text.empty()) MessageBoxW(nullptr, wide(text).c_str(), title, MB_OK | MB_ICONWARNING);
  return status;
}

std::filesystem::path program_folder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return ".";
    if (length < path.size()) return std::filesystem::path(std::wstring(path.data(), length)).parent_path();
    path.resize(path.size() * 2);
  }
}

}  // namespace outro
