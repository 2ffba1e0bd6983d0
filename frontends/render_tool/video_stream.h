// The video's raw frames on ffmpeg's pipe, drawn and sent by a thread of their own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "files/new_file.h"
#include "frontends/render_tool/worker_threads.h"
#include "host/run_interrupt.h"
#include "pipeline/looks.h"
#include "pipeline/picture_pipeline.h"

namespace outro {

// Page-aligned memory of its own mapping, so that pages handed to a pipe are never reused by the
// allocator while the pipe may still hold them.
class PageBuffer {
 public:
  explicit PageBuffer(std::size_t bytes);  // throws std::bad_alloc
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&&) = delete;
  ~PageBuffer();
  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_;
  std::size_t size_;
};

// The show's thread queues frames (a few at most, which bounds the memory); the stream's thread
// draws each new picture into a frame buffer through the picture pipeline and hands the buffer's
// pages to the pipe (vmsplice), so that the bytes are copied once, by ffmpeg's read. A repeated
// picture sends the same pages again. A buffer is drawn into again only once the pipe can no
// longer hold any of it: after it, more frames went down the pipe than the pipe holds. The pipe is
// enlarged to 1 MiB where the system allows, so that ffmpeg reads a frame in a few calls.
// The frames' pixels on the pipe: RGB, or palette indices followed by the frame's 256 colours as
// 0xAARRGGBB words in the machine's byte order (ffmpeg's pal8), a third of the bytes. Only a GIF
// takes palette frames: ffmpeg turns them into the very RGB the GIF filters get from rgb24 frames,
// where its YUV conversion rounds the chroma of palette frames otherwise.
enum class StreamPixels { rgb24, pal8 };

class VideoStream {
 public:
  // Takes over `pipe`, the write end of ffmpeg's standard input; frames are width x height `pixels`,
  // drawn with the look of `look`: one look from frame to frame where it draws its own light (RGB
  // only; its afterglow goes on), else each frame by its own pipeline. Palette frames take a look
  // that writes indices.
  VideoStream(UniqueFd pipe, int width, int height, const RunInterrupt& interrupt, const LookChoice& look = {},
              StreamPixels pixels = StreamPixels::rgb24);
  // Stops the stream's thread at once, even in a blocked write, and closes the pipe.
  ~VideoStream();
  VideoStream(const VideoStream&) = delete;
  VideoStream& operator=(const VideoStream&) = delete;

  // Queues frame `picture` (native size); `changed` false sends the previous frame's bytes again.
  // Waits while the queue is full. False once the pipe has failed: ffmpeg has gone. A signal
  // throws Interrupted within kSignalLook; what the stream's thread threw is thrown here.
  bool write(std::shared_ptr<const HeldPicture> picture, bool changed);
  // Sends what is queued and closes the pipe, so that ffmpeg sees the stream's end. False when the
  // pipe failed.
  bool close();

  // How long a wait of the show's thread goes without looking at the signals.
  static constexpr std::chrono::milliseconds kSignalLook{50};
  // Frames queued at most.
  static constexpr std::size_t kQueuedFrames = 8;
  // The pipe's size asked for.
  static constexpr int kPipeBytes = 1 << 20;

 private:
  struct Frame {
    std::shared_ptr<const HeldPicture> picture;
    bool changed;
  };
  struct Buffer {
    PageBuffer bytes;            // one frame as it goes down the pipe
    PicturePipeline pipeline;    // what it drew last is what the buffer holds
    std::uint64_t sent_end = 0;  // the stream's byte count after the buffer was last sent; 0: never
  };

  // The stream's thread.
  void run();
  // Draws the frame when it changed and sends its buffer; false when the pipe failed or a stop came.
  bool send_frame(const Frame& frame);
  // The buffer the pipe has taken whole: never sent, or sent longest ago.
  Buffer& free_buffer();
  // The system's own (posix/video_pipe.cpp, windows/video_pipe.cpp): sets the pipe up and makes
  // stop_ and pipe_bytes_; makes a blocked send() return; sends `size` bytes, false when the pipe
  // failed or a stop came.
  void open_pipe();
  void wake_stop();
  bool send(const std::uint8_t* data, std::size_t size);
  // Waits on `condition` while `waiting` holds, looking at the signals every kSignalLook; rethrows
  // what the stream's thread threw.
  template <typename Waiting>
  void wait_looking(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, Waiting waiting);
  void stop();

  UniqueFd pipe_;
  UniqueFd stop_;  // readable once the stream is to stop (an eventfd; unused on Windows)
  const int width_, height_;
  const PixelRect place_;  // of the picture in the frame
  const StreamPixels pixels_;
  const RunInterrupt& interrupt_;
  std::vector<Buffer> buffers_;
  std::optional<PictureImage> crt_;  // a look with light of its own: its frames, copied into the buffers
  Buffer* last_ = nullptr;           // the buffer of the frame sent last
  std::uint64_t sent_ = 0;           // bytes handed to the pipe
  std::uint64_t pipe_bytes_;

  std::mutex mutex_;
  std::condition_variable frame_queued_;
  std::condition_variable frame_taken_;
  std::deque<Frame> queue_;
  bool closing_ = false;
  bool stopping_ = false;
  bool failed_ = false;
  bool finished_ = false;  // the stream's thread has returned
  std::exception_ptr thrown_;
  std::unique_ptr<QuietThread> thread_;  // last: started when everything else is
};

}  // namespace outro
