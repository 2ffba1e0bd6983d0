// Build tool: cuts a square out of one of the show's pictures and scales it into an icon PNG.
// Usage: make_icon SOURCE.png LEFT TOP SIDE SIZE OUT.png [--palette]
// The square of SIDE x SIDE picture pixels at (LEFT, TOP) becomes SIZE x SIZE pixels through the
// picture pipeline's area-mean look: each icon pixel is the exact area-weighted mean of the picture
// pixels it covers. Where the square reaches past the picture (LEFT or TOP may be negative), it is
// black, as the screen's border is. The show's pictures have at most 256 colours, so does SOURCE.
#include <png.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/area_mean_look.h"
#include "pipeline/picture_pipeline.h"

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

// The SIDE x SIDE square of the RGB picture at (left, top) as palette indices, black outside the
// picture; false when it has more than 256 colours.
bool indexed_square(const std::vector<png_byte>& pixels, int width, int height, int left, int top, int side,
                    outro::IndexedFrame& square) {
  std::map<std::array<png_byte, kChannels>, std::uint8_t> indices{{{0, 0, 0}, 0}};
  square = outro::IndexedFrame{side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side), {{}}};
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int px = left + x, py = top + y;
      if (px < 0 || py < 0 || px >= width || py >= height) continue;
      const png_byte* pixel = &pixels[(static_cast<std::size_t>(py) * width + px) * kChannels];
      const std::array<png_byte, kChannels> colour{pixel[0], pixel[1], pixel[2]};
      auto [entry, added] = indices.try_emplace(colour, static_cast<std::uint8_t>(square.palette.size()));
      if (added) {
        if (square.palette.size() == 256) return false;
        square.palette.push_back({colour[0], colour[1], colour[2]});
      }
      square.pixels[static_cast<std::size_t>(y) * side + x] = entry->second;
    }
  }
  return true;
}

// The pixels (RGB) as indices into `colours` (RGB, in the order first met); empty when they have
// more than 256 colours.
std::vector<png_byte> palette_indices(std::span<const std::uint8_t> rgb, std::vector<png_byte>& colours) {
  std::map<std::uint32_t, png_byte> index_of;
  std::vector<png_byte> indices;
  indices.reserve(rgb.size() / 3);
  for (std::size_t at = 0; at + 2 < rgb.size(); at += 3) {
    const std::uint32_t colour = (std::uint32_t{rgb[at]} << 16) | (std::uint32_t{rgb[at + 1]} << 8) | rgb[at + 2];
    auto found = index_of.find(colour);
    if (found == index_of.end()) {
      if (index_of.size() == 256) return {};
      found = index_of.emplace(colour, static_cast<png_byte>(index_of.size())).first;
      colours.insert(colours.end(), {rgb[at], rgb[at + 1], rgb[at + 2]});
    }
    indices.push_back(found->second);
  }
  return indices;
}

}  // namespace

int main(int argc, char** argv) {
  int left = 0, top = 0, side = 0, size = 0;
  const bool palette = argc == 8 && std::string_view(argv[7]) == "--palette";
  if ((argc != 7 && !palette) || !parse_number(argv[2], left) || !parse_number(argv[3], top) ||
      !parse_number(argv[4], side) || !parse_number(argv[5], size) || side <= 0 || side > 4096 || size <= 0 ||
      size > 4096 || std::abs(left) > 4096 || std::abs(top) > 4096) {
    return fail("usage: make_icon SOURCE.png LEFT TOP SIDE SIZE OUT.png [--palette]");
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

  outro::IndexedFrame square;
  if (!indexed_square(pixels, width, height, left, top, side, square)) {
    return fail(std::string(argv[1]) + ": more than 256 colours in the square");
  }
  outro::PictureImage icon(outro::kRgb24, std::make_unique<outro::AreaMeanLook>());
  icon.update({square}, size, size);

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
  // --palette: with at most 256 colours (an icon scaled by whole multiples) the file holds them as a
  // palette, a smaller file of the same pixels (not for an .ico, whose PNG images are 32-bit).
  std::vector<png_byte> colours;
  std::vector<png_byte> indices = palette ? palette_indices(icon.pixels(), colours) : std::vector<png_byte>{};
  const bool indexed = !indices.empty();
  if (indexed) {
    result.format = PNG_FORMAT_RGB_COLORMAP;
    result.colormap_entries = static_cast<png_uint_32>(colours.size() / 3);
  }
  if (!png_image_write_to_file(&result, temporary.c_str(), 0, indexed ? indices.data() : icon.pixels().data(), 0,
                               indexed ? colours.data() : nullptr)) {
    std::filesystem::remove(temporary);
    return fail(temporary.string() + ": " + result.message);
  }
  std::filesystem::rename(temporary, target, error);
  if (error) return fail(target.string() + ": " + error.message());
  return 0;
}
