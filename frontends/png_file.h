// Writes pictures as PNG files through libpng: indexed with their palette, or RGB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/render.h"

namespace outro {

// Returns an empty string on success, else what went wrong.
std::string write_indexed_png(const std::filesystem::path& path, const IndexedFrame& frame);
std::string write_rgb_png(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgb);

}  // namespace outro
