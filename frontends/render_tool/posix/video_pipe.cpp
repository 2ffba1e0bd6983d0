// The video's pipe on Linux: page buffers of their own mappings, vmsplice without blocking, a
// 1 MiB pipe, and an eventfd that ends a wait for the pipe at once.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "frontends/render_tool/video_stream.h"

namespace outro {

namespace {

// Waits until the pipe `pipe` takes more; false when `stop` became readable (a stop came).
bool wait_writable(int pipe, int stop) {
  pollfd waits[2] = {{pipe, POLLOUT, 0}, {stop, POLLIN, 0}};
  while (::poll(waits, 2, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return (waits[1].revents & POLLIN) == 0;
}

}  // namespace

PageBuffer::PageBuffer(std::size_t bytes) : size_(bytes) {
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(mapped);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PageBuffer::~PageBuffer() {
  // Pages still in the pipe stay with it, unchanged, until ffmpeg has read them.
  if (data_ != nullptr) ::munmap(data_, size_);
}

void VideoStream::open_pipe() {
  stop_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (stop_.get() < 0) throw std::bad_alloc();
  ::fcntl(pipe_.get(), F_SETPIPE_SZ, kPipeBytes);  // refused beyond the system's limits: the size stays
  const int pipe_bytes = ::fcntl(pipe_.get(), F_GETPIPE_SZ);
  pipe_bytes_ = pipe_bytes > 0 ? static_cast<std::uint64_t>(pipe_bytes) : 65536;
  ::fcntl(pipe_.get(), F_SETFL, ::fcntl(pipe_.get(), F_GETFL) | O_NONBLOCK);
}

void VideoStream::wake_stop() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t woken = ::write(stop_.get(), &one, sizeof one);
}

bool VideoStream::send(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    iovec piece{const_cast<std::uint8_t*>(data), size};
    const ssize_t sent = ::vmsplice(pipe_.get(), &piece, 1, SPLICE_F_NONBLOCK);
    if (sent > 0) {
      data += sent;
      size -= static_cast<std::size_t>(sent);
      sent_ += static_cast<std::uint64_t>(sent);
    } else if (sent < 0 && errno == EAGAIN) {
      if (!wait_writable(pipe_.get(), stop_.get())) return false;
    } else if (sent < 0 && errno != EINTR) {
      return false;  // ffmpeg has gone
    }
  }
  return true;
}

}  // namespace outro
