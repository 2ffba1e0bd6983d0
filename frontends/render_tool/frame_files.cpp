// Numbered frame files: their names, and each written whole into the staged folder.
#include "frontends/render_tool/frame_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "files/new_file.h"
#include "files/png_file.h"

namespace outro {

std::string FrameFiles::file_name(std::uint64_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(index));
  return name;
}

bool FrameFiles::is_file_name(std::string_view name) {
  if (!name.ends_with(".png")) return false;
  const std::string_view digits = name.substr(0, name.size() - 4);
  return digits.size() >= 6 &&
         std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool FrameFiles::is_earlier_file(int folder_fd, std::string_view name) {
  return is_file_name(name) && is_png_of_ours(folder_fd, name);
}

HostStatus FrameFiles::write(std::uint64_t index, std::span<const std::uint8_t> png) {
  const std::string name = file_name(index);
  return write_whole_file(folder_.fd(), name, png, folder_.shown(name));
}

}  // namespace outro
