// Encodes the sampled frames as PNG files on worker threads and hands the files back in frame order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "frontends/render_tool/worker_threads.h"
#include "host/host_result.h"
#include "pipeline/looks.h"
#include "pipeline/picture_pipeline.h"
#include "platform/video_decoding.h"

namespace outro {

// The frame file at width x height of a look without light of its own, drawn from the picture
// alone: an indexed PNG where it is the native picture by nearest neighbour (native_picture_scales:
// every frame of `integer` and `nearest`, `fit` at whole multiples), else an RGB PNG.
std::vector<std::uint8_t> still_frame_png(const HeldPicture& picture, int width, int height, const LookChoice& look);

// Threads for frames of width x height: one per core, fewer where the frames in work (at most twice
// as many as threads, each a picture of a byte a pixel, or in RGB three) would take more than
// kWorkingPictureBytes.
inline constexpr std::size_t kWorkingPictureBytes = std::size_t{256} << 20;
int frame_threads(int width, int height, bool rgb);

class FramePngEncoder {
 public:
  // Writes one frame's file; called in frame order, on the thread that calls add() and finish().
  using Write = std::function<HostStatus(std::uint64_t index, std::span<const std::uint8_t> png)>;

  // Frames are width x height with the look of `look`; `threads` encode at once. A look with light of
  // its own (the monitor look) draws the frames in order on the calling thread (its afterglow goes
  // from frame to frame) as RGB PNGs; any other draws each frame by itself (still_frame_png).
  FramePngEncoder(int width, int height, int threads, Write write, const LookChoice& look = {});

  // Frame `index` shows `picture` (native size) or, with `changed` false, the previous frame's
  // picture, whose file is written again (unless the monitor look's afterglow still fades). Writes the frames finished
  // so far; waits while twice as many frames as there are threads are being encoded, which bounds the memory.
  HostStatus add(std::uint64_t index, std::shared_ptr<const HeldPicture> picture, bool changed);
  // Waits for every frame and writes it.
  HostStatus finish();

 private:
  struct Pending {
    std::uint64_t index;
    std::future<std::vector<std::uint8_t>> png;  // none: the previous frame's file again
  };
  // Writes the frames at the front whose files are done; with `wait`, the first one in any case.
  HostStatus write_done(bool wait);

  int width_;
  int height_;
  LookChoice look_;
  Write write_;
  std::optional<PictureImage> crt_;  // the frames of a look with light of its own
  PixelRect crt_place_;              // and their place
  std::size_t encoding_ = 0;         // pending frames with a file being encoded
  std::size_t most_encoding_;
  std::deque<Pending> pending_;
  std::vector<std::uint8_t> last_png_;
  WorkerThreads workers_;  // last: stopped first, before what its jobs' results go to
};

}  // namespace outro
