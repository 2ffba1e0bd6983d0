// The window's screenshot key: the picture shown, as a PNG file where the user finds it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "host/host_result.h"

namespace outro {

// The folders a screenshot may go to, in the order tried: `current`, the user's pictures folder
// (XDG_PICTURES_DIR in user-dirs.dirs of `config_home`, by default HOME/.config) and `home`
// (either may be null: unset). A show started from the menu runs in the installed credits' folder,
// which a user cannot write.
std::vector<std::filesystem::path> screenshot_folders(const std::filesystem::path& current, const char* home,
                                                      const char* config_home);

// The folders a screenshot of this user may go to, `current` first: on POSIX systems
// screenshot_folders() of the environment's HOME and XDG_CONFIG_HOME (screenshot_places.cpp), on
// Windows the Pictures and the user's own folder (windows/screenshot_places.cpp).
std::vector<std::filesystem::path> user_screenshot_folders(const std::filesystem::path& current);

// Writes the picture (native size of the mode) as outro-YYYYMMDD-HHMMSS[-N].png into the first of
// `folders` that takes it, never over an existing file: the file written, or why no folder took it.
HostResult<std::filesystem::path> write_screenshot(const std::vector<std::filesystem::path>& folders,
                                                   std::span<const std::uint8_t> rgb, int width, int height);

// Writes the picture into the current folder or the user's (user_screenshot_folders) and says on
// standard error where it went or what failed.
void save_screenshot(std::span<const std::uint8_t> rgb, int width, int height);

}  // namespace outro
