// Reading snapshots back for the whole-show tests; libpng's simplified API decodes the pictures.
#include "snapshot_reading.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "platform/font.h"

namespace outro::testing {

namespace {

constexpr int kWidth = 640, kHeight = 480, kColumns = 80, kRows = 30;

std::vector<std::uint8_t> read_rgb(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    throw std::runtime_error("cannot read " + file.string() + ": " + image.message);
  }
  if (image.width != kWidth || image.height != kHeight) {
    png_image_free(&image);
    throw std::runtime_error(file.string() + " is not a 640x480 picture");
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    throw std::runtime_error("cannot decode " + file.string() + ": " + image.message);
  }
  return rgb;
}

// The code whose glyph has exactly these row bytes, ' ' for none set, '?' for no glyph.
char code_of_glyph(const std::array<std::uint8_t, kGlyphHeight>& rows) {
  const auto matches = [&](int code) {
    for (int r = 0; r < kGlyphHeight; ++r)
      if (glyph_row(static_cast<std::uint8_t>(code), r) != rows[r]) return false;
    return true;
  };
  if (matches(' ')) return ' ';
  for (int code = 33; code < 127; ++code)
    if (matches(code)) return static_cast<char>(code);
  for (int code = 0; code < 256; ++code)
    if (matches(code)) return static_cast<char>(code);
  return '?';
}

}  // namespace

std::vector<std::string> read_text_snapshot(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> read_640x480_text_rows(const std::filesystem::path& png_file) {
  const std::vector<std::uint8_t> rgb = read_rgb(png_file);
  std::vector<std::string> rows;
  for (int row = 0; row < kRows; ++row) {
    std::string text;
    for (int column = 0; column < kColumns; ++column) {
      std::array<std::uint8_t, kGlyphHeight> glyph{};
      bool two_colours = true;
      for (int y = 0; y < kGlyphHeight; ++y) {
        for (int x = 0; x < kGlyphWidth; ++x) {
          const std::uint8_t* p = &rgb[3 * ((row * kGlyphHeight + y) * kWidth + column * kGlyphWidth + x)];
          const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
          const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
          two_colours = two_colours && (white || black);
          if (white) glyph[y] = static_cast<std::uint8_t>(glyph[y] | (0x80 >> x));
        }
      }
      text += two_colours ? code_of_glyph(glyph) : '?';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(std::move(text));
  }
  return rows;
}

std::vector<std::string> snapshots_labelled(const std::vector<std::string>& names, std::string_view label) {
  std::vector<std::string> found;
  for (const std::string& name : names) {
    const std::string_view rest = std::string_view(name).substr(std::min(name.size(), label.size()));
    const bool numbered = rest.size() > 1 && rest.front() == '-' &&
                          std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (name.starts_with(label) && (rest.empty() || numbered)) found.push_back(name);
  }
  return found;
}

}  // namespace outro::testing
