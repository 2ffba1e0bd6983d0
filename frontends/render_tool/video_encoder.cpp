// ffmpeg's argument list and messages; the child itself is the system's (posix/, windows/).
#include "frontends/render_tool/video_encoder.h"

namespace outro {

namespace {

// libx264 and libvpx need even dimensions in yuv420p; the options make sure of it. The encoders'
// memory grows with their threads (by default 1.5 per core) and x264's look-ahead: both are bounded
// so that the largest size stays under 2 GB on any machine.
std::vector<std::string> codec_arguments(VideoFormat format) {
  switch (format) {
    case VideoFormat::mp4:
      return {"-c:v",         "libx264",         "-preset",  "medium",  "-crf",      "18",         "-threads", "8",
              "-x264-params", "rc-lookahead=20", "-pix_fmt", "yuv420p", "-movflags", "+faststart", "-f",       "mp4"};
    case VideoFormat::mkv:
      return {"-c:v", "libx264",      "-preset",         "medium",   "-crf",    "18", "-threads",
              "8",    "-x264-params", "rc-lookahead=20", "-pix_fmt", "yuv420p", "-f", "matroska"};
    case VideoFormat::webm:
      return {"-c:v", "libvpx-vp9", "-crf", "32",       "-b:v", "0",        "-deadline", "good", "-cpu-used",
              "4",    "-row-mt",    "1",    "-threads", "8",    "-pix_fmt", "yuv420p",   "-f",   "webm"};
    case VideoFormat::gif:
      // Every frame has at most 256 colours: a palette per frame keeps them exact.
      return {"-vf",
              "split[a][b];[a]palettegen=stats_mode=single:reserve_transparent=0[p];[b][p]paletteuse=new=1:dither=none",
              "-f", "gif"};
  }
  return {};
}

}  // namespace

std::string last_line(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  const std::size_t end = text.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return {};
  const std::size_t newline = text.find_last_of('\n', end);
  const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
  return text.substr(start, end + 1 - start);
}

StreamPixels stream_pixels(VideoFormat format, const LookChoice& look) {
  return format == VideoFormat::gif && !look_entry(look.look).draws_output && look.scale != ScaleRule::fit
             ? StreamPixels::pal8
             : StreamPixels::rgb24;
}

std::vector<std::string> ffmpeg_arguments(const std::string& output, VideoFormat format, StreamPixels pixels, int width,
                                          int height, FrameRate rate) {
  std::vector<std::string> args = {"-hide_banner",
                                   "-nostats",
                                   "-loglevel",
                                   "error",
                                   "-y",
                                   "-f",
                                   "rawvideo",
                                   "-pixel_format",
                                   pixels == StreamPixels::pal8 ? "pal8" : "rgb24",
                                   "-video_size",
                                   std::to_string(width) + "x" + std::to_string(height),
                                   "-framerate",
                                   std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator),
                                   "-i",
                                   "pipe:0",
                                   "-an"};
  for (std::string& arg : codec_arguments(format)) args.push_back(std::move(arg));
  args.push_back(output);
  return args;
}

HostError VideoEncoder::failure(const std::string& what) const {
  return HostError{"cannot write the video " + shown_.string() + ": " + what};
}

HostStatus VideoEncoder::write(std::shared_ptr<const HeldPicture> picture, bool changed) {
  if (!stream_->write(std::move(picture), changed)) return finish();  // ffmpeg has gone: its status and message say why
  return {};
}

}  // namespace outro
