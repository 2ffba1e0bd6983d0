// Build tool: cuts a square out of one of the show's pictures and scales it into an icon PNG.
// Usage: make_icon SOURCE.png LEFT TOP SIDE SIZE OUT.png
// The square of SIDE x SIDE picture pixels at (LEFT, TOP) becomes SIZE x SIZE pixels; each icon pixel
// is the exact area-weighted mean of the picture pixels it covers. Where the square reaches past the
// picture (LEFT or TOP may be negative), it is black, as the screen's border is.
#include <png.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kChannels = 3;

bool parse_number(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

int fail(const std::string& message) {
  std::fprintf(stderr, "make_icon: %s\n", message.c_str());
  return 1;
}

// How much of the source pixel [index * size, (index + 1) * size) lies in the icon pixel
// [out * side, (out + 1) * side), both on the common scale of side * size units per square.
std::int64_t overlap(int index, int out, int side, int size) {
  const std::int64_t begin = std::max<std::int64_t>(std::int64_t{index} * size, std::int64_t{out} * side);
  const std::int64_t end = std::min<std::int64_t>(std::int64_t{index + 1} * size, std::int64_t{out + 1} * side);
  return end > begin ? end - begin : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int left = 0, top = 0, side = 0, size = 0;
  if (argc != 7 || !parse_number(argv[2], left) || !parse_number(argv[3], top) || !parse_number(argv[4], side) ||
      !parse_number(argv[5], size) || side <= 0 || side > 4096 || size <= 0 || size > 4096 || std::abs(left) > 4096 ||
      std::abs(top) > 4096) {
    return fail("usage: make_icon SOURCE.png LEFT TOP SIDE SIZE OUT.png");
  }

  png_image source{};
  source.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&source, argv[1])) return fail(std::string(argv[1]) + ": " + source.message);
  source.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(source));
  if (!png_image_finish_read(&source, nullptr, pixels.data(), 0, nullptr)) {
    return fail(std::string(argv[1]) + ": " + source.message);
  }
  const int width = static_cast<int>(source.width);
  const int height = static_cast<int>(source.height);

  std::vector<png_byte> icon(static_cast<std::size_t>(size) * size * kChannels);
  const std::int64_t square = std::int64_t{side} * side;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::int64_t sum[kChannels] = {};
      for (int sy = y * side / size; sy < side && sy * size < (y + 1) * side; ++sy) {
        const std::int64_t weight_y = overlap(sy, y, side, size);
        for (int sx = x * side / size; sx < side && sx * size < (x + 1) * side; ++sx) {
          const int px = left + sx, py = top + sy;
          if (px < 0 || py < 0 || px >= width || py >= height) continue;
          const std::int64_t weight = weight_y * overlap(sx, x, side, size);
          const png_byte* pixel = &pixels[(static_cast<std::size_t>(py) * width + px) * kChannels];
          for (int c = 0; c < kChannels; ++c) sum[c] += weight * pixel[c];
        }
      }
      png_byte* out = &icon[(static_cast<std::size_t>(y) * size + x) * kChannels];
      for (int c = 0; c < kChannels; ++c) out[c] = static_cast<png_byte>((sum[c] + square / 2) / square);
    }
  }

  // Written under a temporary name and renamed, so the icon is whole or absent; a link left under
  // the temporary name is removed, never written through.
  const std::filesystem::path target = argv[6];
  std::filesystem::path temporary = target;
  temporary += ".tmp";
  std::error_code error;
  std::filesystem::remove(temporary, error);
  png_image result{};
  result.version = PNG_IMAGE_VERSION;
  result.width = static_cast<png_uint_32>(size);
  result.height = static_cast<png_uint_32>(size);
  result.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&result, temporary.c_str(), 0, icon.data(), 0, nullptr)) {
    std::filesystem::remove(temporary);
    return fail(temporary.string() + ": " + result.message);
  }
  std::filesystem::rename(temporary, target, error);
  if (error) return fail(target.string() + ": " + error.message());
  return 0;
}
