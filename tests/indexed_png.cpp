// libpng reader for the 8-bit palette PNGs of the snapshot folder.
#include "indexed_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace outro::testing {

namespace {
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Kept apart from C++ objects with destructors, since libpng reports errors by longjmp.
bool read_rows(png_structp png, png_infop info, FILE* file, IndexedPicture& picture) {
  // setjmp returns 0 on the direct call. A libpng error in any call below jumps back here with a
  // nonzero value, and `picture` may then be partly filled.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  // Only this format gives one byte per pixel and one pass over the rows, which the buffer size
  // and the row loop below depend on.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8 ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    return false;
  }
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  png_colorp palette = nullptr;
  int palette_size = 0;
  // The palette belongs to libpng, so its entries are copied before the caller destroys the
  // structures.
  png_get_PLTE(png, info, &palette, &palette_size);
  for (int i = 0; i < palette_size; ++i) picture.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
  picture.indices.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) png_read_row(png, picture.indices.data() + y * picture.width, nullptr);
  // Reads on to the end chunk, so a file cut off after its pixels still counts as a failure.
  png_read_end(png, nullptr);
  return true;
}
}  // namespace

std::optional<IndexedPicture> read_indexed_png(const std::filesystem::path& file_path) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(file_path.c_str(), "rb"));
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  IndexedPicture picture;
  // read_rows is skipped when either structure could not be created.
  const bool ok = info != nullptr && read_rows(png, info, file.get(), picture);
  // Runs after success and failure alike, as an error jump frees nothing itself. A partly filled
  // picture is then discarded.
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (!ok) return std::nullopt;
  return picture;
}

}  // namespace outro::testing
