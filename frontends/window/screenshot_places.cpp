// Where a screenshot goes on a POSIX system: the current folder, the user's pictures folder of the
// XDG user directories, the home folder.
#include <cstdlib>

#include "frontends/window/screenshot_file.h"

namespace outro {

std::vector<std::filesystem::path> user_screenshot_folders(const std::filesystem::path& current) {
  return screenshot_folders(current, std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
}

}  // namespace outro
