// Encodes frames into a video file through an ffmpeg child process fed raw RGB on a pipe.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontends/render/render_options.h"
#include "platform/render.h"

namespace outro {

// The ffmpeg program found on PATH, if any.
std::optional<std::filesystem::path> find_ffmpeg();

// ffmpeg's arguments (after the program name) for raw rgb24 frames of width x height at `rate` on
// standard input, encoded as `format` into `file`. The file name is passed with the "file:"
// protocol, so no name is taken for an option, a protocol or a device.
std::vector<std::string> ffmpeg_arguments(const std::filesystem::path& file, VideoFormat format, int width, int height,
                                          FrameRate rate);

class VideoEncoder {
 public:
  VideoEncoder() = default;
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;
  ~VideoEncoder();

  // Starts `ffmpeg` (no shell is involved). Returns an error message, or empty. A broken pipe
  // must show as a failed write, so this ignores SIGPIPE for the process.
  std::string start(const std::filesystem::path& ffmpeg, const std::filesystem::path& file, VideoFormat format,
                    int width, int height, FrameRate rate);
  // Sends one frame; `changed` false reuses the RGB bytes of the previous one.
  std::string write(const IndexedFrame& frame, bool changed);
  // Ends the stream and waits for ffmpeg; an error names the file and ffmpeg's last message.
  std::string finish();

 private:
  std::string failure(const std::string& what);
  void stop();

  std::filesystem::path file_;
  pid_t child_ = -1;
  int pipe_ = -1;           // ffmpeg's standard input
  std::FILE* messages_ = nullptr;  // ffmpeg's standard error
  std::vector<std::uint8_t> rgb_;
};

}  // namespace outro
