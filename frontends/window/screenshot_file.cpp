// Screenshot naming and writing.
#include "frontends/window/screenshot_file.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "files/png_file.h"

namespace outro {

namespace {

std::filesystem::path unused_name() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "outro-%Y%m%d-%H%M%S", &local);
  std::filesystem::path path = std::string(stamp) + ".png";
  for (int n = 2; std::filesystem::exists(path); ++n) path = std::string(stamp) + "-" + std::to_string(n) + ".png";
  return path;
}

}  // namespace

void save_screenshot(std::span<const std::uint8_t> rgb, int width, int height) {
  const std::filesystem::path path = std::filesystem::absolute(unused_name());
  const HostStatus written = write_rgb_png(path, width, height, rgb);
  if (written)
    std::fprintf(stderr, "outro: screenshot written to %s\n", path.c_str());
  else
    std::fprintf(stderr, "outro: screenshot not written: %s\n", written.error().message.c_str());
}

}  // namespace outro
