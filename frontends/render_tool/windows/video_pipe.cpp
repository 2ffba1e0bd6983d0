// The video's pipe on Windows: an anonymous pipe of 1 MiB written with WriteFile; a stop ends
// ffmpeg first (VideoEncoder), which makes a blocked write fail at once.
#include <windows.h>

#include <new>
#include <utility>

#include "files/windows/windows_files.h"
#include "frontends/render_tool/video_stream.h"

namespace outro {

PageBuffer::PageBuffer(std::size_t bytes) : size_(bytes) {
  void* block = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (block == nullptr) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(block);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PageBuffer::~PageBuffer() {
  if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
}

// The pipe's size was set when it was made (windows/video_encoder_child.cpp).
void VideoStream::open_pipe() { pipe_bytes_ = kPipeBytes; }

void VideoStream::wake_stop() {}

bool VideoStream::send(const std::uint8_t* data, std::size_t size) {
  const HANDLE pipe = handle_of(pipe_.get());
  while (size > 0) {
    DWORD sent = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    if (!WriteFile(pipe, data, piece, &sent, nullptr)) return false;  // ffmpeg has gone
    data += sent;
    size -= sent;
    sent_ += sent;
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
  }
  return true;
}

}  // namespace outro
