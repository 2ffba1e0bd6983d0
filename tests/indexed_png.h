// Reads an indexed PNG snapshot back as its palette indices and palette, for comparing whole pictures.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace outro::testing {

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;  // row by row from the top
  std::vector<std::array<std::uint8_t, 3>> palette;  // R, G, B of each entry
};

// Empty when the file is missing, unreadable or not an 8-bit palette PNG.
std::optional<IndexedPicture> read_indexed_png(const std::filesystem::path& file);

}  // namespace outro::testing
