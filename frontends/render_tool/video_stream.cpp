// The video stream's thread: the frame queue and drawing into page buffers; the pipe itself is the
// system's (posix/video_pipe.cpp, windows/video_pipe.cpp).
#include "frontends/render_tool/video_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pipeline/looks.h"

namespace outro {

namespace {

constexpr std::size_t kPaletteBytes = 256 * 4;

// The frame's colours after its indices, as ffmpeg's pal8 has them.
void put_palette(const std::vector<Rgb8>& palette, std::uint8_t* out) {
  std::uint32_t words[256] = {};
  for (std::size_t i = 0; i < palette.size() && i < 256; ++i) {
    words[i] = 0xFF000000u | std::uint32_t{palette[i].r} << 16 | std::uint32_t{palette[i].g} << 8 | palette[i].b;
  }
  std::memcpy(out, words, kPaletteBytes);
}

}  // namespace

VideoStream::VideoStream(UniqueFd pipe, int width, int height, const RunInterrupt& interrupt, const LookChoice& look,
                         StreamPixels pixels)
    : pipe_(std::move(pipe)),
      width_(width),
      height_(height),
      place_(picture_place(width, height, look.scale)),
      pixels_(pixels),
      interrupt_(interrupt) {
  if (look_entry(look.look).draws_output) crt_.emplace(kRgb24, make_look(look));
  open_pipe();
  // The oldest buffer may be drawn into once the others were sent after it; the others then hold
  // at least as many bytes as the pipe.
  const std::size_t pixel_count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::size_t frame_bytes = pixels == StreamPixels::pal8 ? pixel_count + kPaletteBytes : pixel_count * 3;
  const std::size_t count = pipe_bytes_ / frame_bytes + 2;
  buffers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    buffers_.push_back({PageBuffer(frame_bytes), PicturePipeline(make_look(look)), 0});
  thread_ = std::make_unique<QuietThread>([this] { run(); });
}

VideoStream::~VideoStream() { stop(); }

void VideoStream::stop() {
  if (!thread_) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_stop();
  frame_queued_.notify_all();
  thread_.reset();  // joins
}

template <typename Waiting>
void VideoStream::wait_looking(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                               Waiting waiting) {
  while (true) {
    if (thrown_) std::rethrow_exception(thrown_);
    if (!waiting()) return;
    condition.wait_for(lock, kSignalLook);
    interrupt_.check();
  }
}

bool VideoStream::write(std::shared_ptr<const HeldPicture> picture, bool changed) {
  std::unique_lock lock(mutex_);
  wait_looking(lock, frame_taken_, [this] { return !failed_ && queue_.size() >= kQueuedFrames; });
  if (failed_) return false;
  queue_.push_back({std::move(picture), changed});
  lock.unlock();
  frame_queued_.notify_one();
  return true;
}

bool VideoStream::close() {
  {
    std::unique_lock lock(mutex_);
    closing_ = true;
    frame_queued_.notify_one();
    wait_looking(lock, frame_taken_, [this] { return !finished_; });
  }
  thread_.reset();
  pipe_ = UniqueFd();
  return !failed_;
}

void VideoStream::run() {
  try {
    while (true) {
      Frame frame;
      {
        std::unique_lock lock(mutex_);
        frame_queued_.wait(lock, [this] { return stopping_ || closing_ || !queue_.empty(); });
        if (stopping_ || queue_.empty()) break;
        frame = std::move(queue_.front());
        queue_.pop_front();
      }
      frame_taken_.notify_one();
      if (!send_frame(frame)) {
        std::lock_guard lock(mutex_);
        failed_ = !stopping_;
        break;
      }
    }
  } catch (...) {
    std::lock_guard lock(mutex_);
    thrown_ = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  finished_ = true;
  frame_taken_.notify_all();
}

bool VideoStream::send_frame(const Frame& frame) {
  if (crt_) {
    // A repeated picture changes too while the afterglow fades.
    if (!crt_->update(frame.picture->frame(), width_, height_, place_).empty() || last_ == nullptr) {
      Buffer& buffer = free_buffer();
      std::copy(crt_->pixels().begin(), crt_->pixels().end(), buffer.bytes.data());
      last_ = &buffer;
    }
  } else if (frame.changed || last_ == nullptr) {
    Buffer& buffer = free_buffer();
    const bool indexed = pixels_ == StreamPixels::pal8;
    const OutputImage target{buffer.bytes.data(), width_, height_,
                             static_cast<std::ptrdiff_t>(width_) * (indexed ? 1 : 3), indexed ? kIndexed8 : kRgb24};
    buffer.pipeline.draw(frame.picture->frame(), target, place_);
    if (indexed) {
      put_palette(frame.picture->picture.palette,
                  buffer.bytes.data() + static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    }
    last_ = &buffer;
  }
  if (!send(last_->bytes.data(), last_->bytes.size())) return false;
  last_->sent_end = sent_;
  return true;
}

VideoStream::Buffer& VideoStream::free_buffer() {
  return *std::min_element(buffers_.begin(), buffers_.end(),
                           [](const Buffer& a, const Buffer& b) { return a.sent_end < b.sent_end; });
}

}  // namespace outro
