// Numbered frame files: PNG encoding for new pictures, file copies for repeated ones.
#include "frontends/render/frame_files.h"

#include <cstdio>
#include <system_error>

#include "frontends/png_file.h"

namespace outro {

std::string FrameFiles::file_name(std::uint64_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(index));
  return name;
}

std::string FrameFiles::write(std::uint64_t index, const IndexedFrame& frame, bool changed) {
  const std::filesystem::path file = directory_ / file_name(index);
  if (changed || previous_.empty()) {
    if (std::string error = write_indexed_png(file, frame); !error.empty()) return error;
  } else {
    std::error_code error;
    std::filesystem::copy_file(previous_, file, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return "cannot write " + file.string() + ": " + error.message();
  }
  previous_ = file;
  return {};
}

}  // namespace outro
