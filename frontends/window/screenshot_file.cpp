// Screenshot folders, naming and writing.
#include "frontends/window/screenshot_file.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>

#include "files/png_file.h"
#include "host/show_settings.h"

namespace outro {

namespace {

namespace fs = std::filesystem;

fs::path unused_name(const fs::path& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "outro-%Y%m%d-%H%M%S", &local);
  fs::path path = folder / (std::string(stamp) + ".png");
  std::error_code unknown;  // a folder that cannot be looked into fails at the write, which says why
  for (int n = 2; fs::exists(path, unknown); ++n)
    path = folder / (std::string(stamp) + "-" + std::to_string(n) + ".png");
  return path;
}

// XDG_PICTURES_DIR of the user-dirs file: "$HOME/Pictures" or an absolute path, in double quotes.
std::optional<fs::path> pictures_folder(const fs::path& home, const fs::path& config_home) {
  std::ifstream dirs(config_home / "user-dirs.dirs");
  const std::string key = "XDG_PICTURES_DIR=\"";
  for (std::string line; std::getline(dirs, line);) {
    if (!line.starts_with(key) || !line.ends_with('"')) continue;
    const std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.starts_with("$HOME/")) return home / value.substr(6);
    if (value.starts_with("/")) return fs::path(value);
  }
  return std::nullopt;
}

// Adds `folder` unless it is one of `folders` already (by its name, or the same folder by another),
// so that a failure names each folder once.
void add_folder(std::vector<fs::path>& folders, const fs::path& folder) {
  const fs::path name = (folder / "").lexically_normal();
  for (const fs::path& known : folders) {
    std::error_code unknown;
    if ((known / "").lexically_normal() == name || fs::equivalent(known, folder, unknown)) return;
  }
  folders.push_back(name.parent_path());  // named without a trailing separator ($HOME/ is $HOME)
}

}  // namespace

std::vector<fs::path> screenshot_folders(const fs::path& current, const char* home, const char* config_home) {
  std::vector<fs::path> folders = {current};
  if (home == nullptr || *home == '\0') return folders;
  const fs::path config = config_home && *config_home ? fs::path(config_home) : fs::path(home) / ".config";
  if (const auto pictures = pictures_folder(home, config)) add_folder(folders, *pictures);
  add_folder(folders, home);
  return folders;
}

HostResult<fs::path> write_screenshot(const std::vector<fs::path>& folders, std::span<const std::uint8_t> rgb,
                                      int width, int height) {
  std::string why;
  for (const fs::path& folder : folders) {
    const fs::path path = unused_name(folder);
    const HostStatus written = write_rgb_png(path, width, height, rgb);
    if (written) return path;
    why += (why.empty() ? "" : "; ") + written.error().message;
  }
  return HostError{why};
}

void save_screenshot(std::span<const std::uint8_t> rgb, int width, int height) {
  std::error_code gone;
  fs::path current = fs::current_path(gone);
  if (gone) current = ".";
  const HostResult<fs::path> written = write_screenshot(user_screenshot_folders(current), rgb, width, height);
  if (written)
    std::fprintf(stderr, "outro: %s\n", readable_line("screenshot written to " + written->string()).c_str());
  else
    std::fprintf(stderr, "outro: %s\n", readable_line("screenshot not written: " + written.error().message).c_str());
}

}  // namespace outro
