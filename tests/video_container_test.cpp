// The containers' signatures outro-render checks ffmpeg's output against: each format's own head
// taken, every other format's and a cut or empty head refused.
#include <gtest/gtest.h>

#include <string>

#include "frontends/render_tool/video_container.h"

namespace outro {
namespace {

std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(VideoContainer, EachFormatTakesItsOwnHeadOnly) {
  using namespace std::string_literals;
  // The heads ffmpeg writes: an ftyp box first (+faststart), EBML with the document type, the GIF
  // signature.
  const std::string mp4 =
      "\0\0\0\x20"
      "ftypisom\0\0\x02\0isomiso2avc1mp41"s;
  const std::string mkv =
      "\x1a\x45\xdf\xa3\xa3\x42\x86\x81\x01\x42\xf7\x81\x01\x42\xf2\x81\x04\x42\xf3\x81\x08"
      "\x42\x82\x88matroska\x42\x87\x81\x04"s;
  const std::string webm =
      "\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01\x42\xf7\x81\x01\x42\xf2\x81\x04\x42\xf3\x81\x08"
      "\x42\x82\x84webm\x42\x87\x81\x04"s;
  const std::string gif = "GIF89a\x80\x02\xe0\x01";
  const struct {
    VideoFormat format;
    std::string own;
  } formats[] = {{VideoFormat::mp4, mp4}, {VideoFormat::mkv, mkv}, {VideoFormat::webm, webm}, {VideoFormat::gif, gif}};
  const std::string others[] = {mp4, mkv, webm, gif, "GIF87a", "", "garbage\n", mp4.substr(0, 7), "\x1a\x45\xdf\xa3"};
  for (const auto& [format, own] : formats) {
    SCOPED_TRACE(std::string(container_name(format)));
    EXPECT_TRUE(starts_container(format, bytes(own)));
    for (const std::string& other : others) {
      const bool same = other == own || (format == VideoFormat::gif && other == "GIF87a");
      EXPECT_EQ(starts_container(format, bytes(other)), same) << other;
    }
  }
}

}  // namespace
}  // namespace outro
