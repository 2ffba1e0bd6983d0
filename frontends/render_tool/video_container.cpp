// The containers' signatures: the first bytes each format ffmpeg is asked for must begin with.
#include "frontends/render_tool/video_container.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "files/new_file.h"

namespace outro {

namespace {

bool starts_with(std::span<const std::uint8_t> head, std::string_view bytes, std::size_t at = 0) {
  return head.size() >= at + bytes.size() &&
         std::equal(bytes.begin(), bytes.end(), head.begin() + at,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// The EBML header (1A 45 DF A3) holding the DocType element (42 82, a one-byte size) `doc_type`.
bool ebml_of(std::span<const std::uint8_t> head, std::string_view doc_type) {
  if (!starts_with(head, "\x1a\x45\xdf\xa3")) return false;
  std::string element = "\x42\x82";
  element += static_cast<char>(0x80 | doc_type.size());
  element += doc_type;
  for (std::size_t at = 4; at + element.size() <= head.size(); ++at)
    if (starts_with(head, element, at)) return true;
  return false;
}

}  // namespace

std::string_view container_name(VideoFormat format) {
  switch (format) {
    case VideoFormat::mp4: return "MP4";
    case VideoFormat::mkv: return "Matroska";
    case VideoFormat::webm: return "WebM";
    case VideoFormat::gif: return "GIF";
  }
  return "video";
}

bool starts_container(VideoFormat format, std::span<const std::uint8_t> head) {
  switch (format) {
    case VideoFormat::mp4: return starts_with(head, "ftyp", 4);  // the first box, its size before it
    case VideoFormat::mkv: return ebml_of(head, "matroska");
    case VideoFormat::webm: return ebml_of(head, "webm");
    case VideoFormat::gif: return starts_with(head, "GIF87a") || starts_with(head, "GIF89a");
  }
  return false;
}

HostStatus check_container(int fd, VideoFormat format) {
  std::array<std::uint8_t, kContainerHeadBytes> head{};
  const std::optional<std::size_t> got = read_at(fd, 0, head);
  if (!got) return HostError{std::string("cannot read it back: ") + std::strerror(errno)};
  const std::string name(container_name(format));
  if (*got == 0) return HostError{"ffmpeg ended with status 0 but wrote nothing"};
  if (!starts_container(format, std::span(head.data(), *got))) {
    return HostError{"ffmpeg ended with status 0 but what it wrote is no " + name + " file"};
  }
  return {};
}

}  // namespace outro
