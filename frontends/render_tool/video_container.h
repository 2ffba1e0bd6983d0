// Whether the bytes ffmpeg wrote start as a container of the format asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "frontends/render_tool/render_options.h"
#include "host/host_result.h"

namespace outro {

// How many bytes from the start of a video starts_container() needs to see.
inline constexpr std::size_t kContainerHeadBytes = 64;

// The container's name in messages ("MP4", "Matroska", "WebM", "GIF").
std::string_view container_name(VideoFormat format);

// Whether `head`, the first bytes of a file (up to kContainerHeadBytes), begins a container of
// `format`: an ISO media file's ftyp box, the EBML header with the Matroska or WebM document type,
// the GIF signature.
bool starts_container(VideoFormat format, std::span<const std::uint8_t> head);

// Whether the file open as `fd` holds a container of `format` from its start; the error says
// that it is empty or what it is not.
HostStatus check_container(int fd, VideoFormat format);

}  // namespace outro
