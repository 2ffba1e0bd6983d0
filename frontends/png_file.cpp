// libpng writer with errors turned into messages instead of longjmp out of our frames.
#include "frontends/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace outro {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

std::string write_png(const std::filesystem::path& path, int width, int height, int colour_type,
                      const std::vector<png_color>& palette, const std::uint8_t* rows, std::size_t row_bytes) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return "cannot write " + path.string() + ": " + std::strerror(errno);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory writing " + path.string();
  }
  std::vector<png_bytep> row_pointers(height);
  for (int y = 0; y < height; ++y) row_pointers[y] = const_cast<png_bytep>(rows + y * row_bytes);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "cannot write " + path.string();
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  png_write_image(png, row_pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0) return "cannot write " + path.string() + ": " + std::strerror(errno);
  return {};
}

}  // namespace

std::string write_indexed_png(const std::filesystem::path& path, const IndexedFrame& frame) {
  std::vector<png_color> palette;
  for (const Rgb8& c : frame.palette) palette.push_back({c.r, c.g, c.b});
  return write_png(path, frame.width, frame.height, PNG_COLOR_TYPE_PALETTE, palette, frame.pixels.data(),
                   static_cast<std::size_t>(frame.width));
}

std::string write_rgb_png(const std::filesystem::path& path, int width, int height,
                          std::span<const std::uint8_t> rgb) {
  return write_png(path, width, height, PNG_COLOR_TYPE_RGB, {}, rgb.data(), static_cast<std::size_t>(width) * 3);
}

}  // namespace outro
