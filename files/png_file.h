// Pictures as PNG (zlib alone): indexed with their palette, or RGB; encoded in memory, written whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "host/host_result.h"
#include "platform/video_decoding.h"

namespace outro {

// The PNG bytes of a picture. Running out of memory, zlib's included, throws
// std::bad_alloc as any allocation does.
std::vector<std::uint8_t> encode_indexed_png(const IndexedFrame& frame);
std::vector<std::uint8_t> encode_rgb_png(int width, int height, std::span<const std::uint8_t> rgb);

// Writes an RGB picture as the file `path`, whole or not at all (see write_whole_file).
HostStatus write_rgb_png(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgb);

}  // namespace outro
