// Encodes frames into a video file through an ffmpeg child process fed raw RGB on a pipe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontends/render_tool/render_options.h"
#include "frontends/render_tool/video_stream.h"
#include "host/host_result.h"
#include "host/run_interrupt.h"
#include "pipeline/picture_pipeline.h"
#include "platform/video_decoding.h"

namespace outro {

// The ffmpeg program found on PATH, if any (ffmpeg.exe on Windows).
std::optional<std::filesystem::path> find_ffmpeg();

// How to get ffmpeg, for the message that it is missing.
const char* ffmpeg_install_hint();

// The last non-blank line of `file` (ffmpeg's standard error), from its start.
std::string last_line(std::FILE* file);

// The pixels a video's frames go to ffmpeg in: palette frames for a GIF of a look without light of its
// own by a scale rule that writes indices (integer, nearest), else RGB.
StreamPixels stream_pixels(VideoFormat format, const LookChoice& look);

// ffmpeg's arguments (after the program name) for raw frames of `pixels`, width x height at `rate`
// on standard input, encoded as `format` into `output` (an ffmpeg URL such as "file:NAME"; the
// protocol keeps a name from being taken for an option or a device).
std::vector<std::string> ffmpeg_arguments(const std::string& output, VideoFormat format, StreamPixels pixels, int width,
                                          int height, FrameRate rate);

class VideoEncoder {
 public:
  explicit VideoEncoder(const RunInterrupt& interrupt) : interrupt_(interrupt) {}
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;
  // A run that did not finish ends ffmpeg at once (SIGKILL, TerminateProcess): its file is being
  // discarded.
  ~VideoEncoder();

  // Starts `ffmpeg` (no shell is involved) writing into the open file `output_fd`, which messages
  // call `shown`; the frames have the look of `look`. A broken pipe shows as a failed write: the program ignores
  // SIGPIPE (program_entry.h).
  HostStatus start(const std::filesystem::path& ffmpeg, int output_fd, const std::filesystem::path& shown,
                   VideoFormat format, int width, int height, FrameRate rate, const LookChoice& look = {});
  // Queues one frame of the native `picture` for the video (see VideoStream); `changed` false sends
  // the previous frame's bytes again. A signal throws Interrupted.
  HostStatus write(std::shared_ptr<const HeldPicture> picture, bool changed);
  // Ends the stream and waits for ffmpeg; an error names the file and ffmpeg's last message. A
  // video that is empty or no container of its format fails too, however ffmpeg ended.
  HostStatus finish();

 private:
  HostError failure(const std::string& what) const;
  // Waits for ffmpeg to end: its wait status, or -1 with errno. An interrupting signal throws.
  int wait_for_child();

  const RunInterrupt& interrupt_;
  std::filesystem::path shown_;
  int output_fd_ = -1;  // the video file, which ffmpeg writes and finish() reads back
  VideoFormat format_ = VideoFormat::mp4;
  std::intptr_t child_ = -1;             // ffmpeg's process id, or its process handle on Windows; -1: none
  std::FILE* messages_ = nullptr;        // ffmpeg's standard error
  std::unique_ptr<VideoStream> stream_;  // to ffmpeg's standard input
};

}  // namespace outro
