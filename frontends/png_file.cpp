// libpng in memory: its errors come back by longjmp to the one frame that called it, its
// allocations go through malloc so that running out of memory is told apart from other errors.
#include "frontends/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "frontends/new_file.h"

namespace outro {

namespace {

struct Encoding {
  std::vector<std::uint8_t> bytes;
  bool out_of_memory = false;
  char message[128] = {};  // libpng's error, copied without allocating
};

Encoding& encoding_of(png_structp png) { return *static_cast<Encoding*>(png_get_error_ptr(png)); }

extern "C" void on_error(png_structp png, png_const_charp message) {
  Encoding& encoding = encoding_of(png);
  std::snprintf(encoding.message, sizeof encoding.message, "%s", message);
  std::longjmp(png_jmpbuf(png), 1);
}

extern "C" void on_warning(png_structp, png_const_charp) {}  // nothing to act on

extern "C" png_voidp on_malloc(png_structp png, png_alloc_size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) static_cast<Encoding*>(png_get_mem_ptr(png))->out_of_memory = true;
  return block;
}

extern "C" void on_free(png_structp, png_voidp block) { std::free(block); }

// Appends to the bytes; a failed allocation becomes a libpng error outside the catch block, so
// that the longjmp leaves no exception half handled.
extern "C" void on_write(png_structp png, png_bytep data, png_size_t length) {
  Encoding& encoding = encoding_of(png);
  bool appended = true;
  try {
    encoding.bytes.insert(encoding.bytes.end(), data, data + length);
  } catch (const std::bad_alloc&) {
    appended = false;
  }
  if (!appended) {
    encoding.out_of_memory = true;
    png_error(png, "out of memory");
  }
}

extern "C" void on_flush(png_structp) {}

struct Picture {
  int width, height, colour_type;
  const png_color* palette;
  int palette_size;
  png_bytepp rows;
};

// Only trivially destructible objects live in this frame, which libpng's longjmp may leave.
bool run_libpng(Encoding& encoding, const Picture& picture) {
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &encoding, on_error, on_warning, &encoding,
                                              on_malloc, on_free);
  png_infop info = png ? png_create_info_struct(png) : nullptr;  // null only for want of memory
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    encoding.out_of_memory = true;
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &encoding, on_write, on_flush);
  png_set_IHDR(png, info, picture.width, picture.height, 8, picture.colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (picture.palette_size > 0) png_set_PLTE(png, info, picture.palette, picture.palette_size);
  png_write_info(png, info);
  png_write_image(png, picture.rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::vector<std::uint8_t> encode(int width, int height, int colour_type, const std::vector<png_color>& palette,
                                 const std::uint8_t* pixels, std::size_t row_bytes) {
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels + y * row_bytes);
  Encoding encoding;
  const Picture picture{width, height, colour_type, palette.data(), static_cast<int>(palette.size()), rows.data()};
  if (!run_libpng(encoding, picture)) {
    if (encoding.out_of_memory) throw std::bad_alloc();
    throw std::runtime_error(std::string("PNG encoding failed: ") + encoding.message);
  }
  return std::move(encoding.bytes);
}

}  // namespace

std::vector<std::uint8_t> encode_indexed_png(const IndexedFrame& frame) {
  std::vector<png_color> palette;
  for (const Rgb8& c : frame.palette) palette.push_back({c.r, c.g, c.b});
  return encode(frame.width, frame.height, PNG_COLOR_TYPE_PALETTE, palette, frame.pixels.data(),
                static_cast<std::size_t>(frame.width));
}

std::vector<std::uint8_t> encode_rgb_png(int width, int height, std::span<const std::uint8_t> rgb) {
  return encode(width, height, PNG_COLOR_TYPE_RGB, {}, rgb.data(), static_cast<std::size_t>(width) * 3);
}

HostStatus write_rgb_png(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgb) {
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd.get() < 0) return write_error(path, errno);
  return write_whole_file(folder_fd.get(), path.filename().string(), encode_rgb_png(width, height, rgb), path);
}

}  // namespace outro
