// Pictures as PNG (zlib alone): indexed with their palette, or RGB; encoded in memory, written whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "host/host_result.h"
#include "platform/video_decoding.h"

namespace outro {

// The PNG bytes of a picture. Running out of memory, zlib's included, throws
// std::bad_alloc as any allocation does.
std::vector<std::uint8_t> encode_indexed_png(const IndexedFrame& frame);
std::vector<std::uint8_t> encode_rgb_png(int width, int height, std::span<const std::uint8_t> rgb);

// Whether the file `name` of the folder `folder_fd` holds a PNG as encode_indexed_png writes it:
// 8-bit palette indices, not interlaced, and the chunks IHDR, PLTE, IDAT... and IEND alone, in
// that order, to the file's end. Only the chunk headers are read.
bool is_indexed_png_of_ours(int folder_fd, std::string_view name);
// The same, or a PNG as encode_rgb_png writes it (8-bit RGB, the chunks IHDR, IDAT... and IEND).
bool is_png_of_ours(int folder_fd, std::string_view name);

// Writes an RGB picture as the file `path`, whole or not at all (see write_whole_file).
HostStatus write_rgb_png(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgb);

}  // namespace outro
