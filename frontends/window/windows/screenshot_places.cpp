// Where a screenshot goes on Windows: the current folder, the user's Pictures folder, the user's own
// folder (a show started from a folder the user cannot write, Program Files).
#include <windows.h>
// After windows.h, whose types they use.
#include <knownfolders.h>
#include <shlobj.h>

#include "frontends/window/screenshot_file.h"

namespace outro {

std::vector<std::filesystem::path> user_screenshot_folders(const std::filesystem::path& current) {
  std::vector<std::filesystem::path> folders = {current};
  for (const KNOWNFOLDERID& known : {FOLDERID_Pictures, FOLDERID_Profile}) {
    PWSTR path = nullptr;
    if (SHGetKnownFolderPath(known, 0, nullptr, &path) == S_OK) folders.emplace_back(path);
    CoTaskMemFree(path);
  }
  return folders;
}

}  // namespace outro
