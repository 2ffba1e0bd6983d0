// Stack reserve on Windows: the programs' stack is reserved by the linker; its pages are touched up front.
#include "host/out_of_memory.h"

#include <malloc.h>

#include <cstring>
#include <new>

namespace outro {

namespace {

[[gnu::noinline]] void touch_pages(std::size_t bytes) {
  constexpr std::size_t kPage = 4096;
  volatile char* block = static_cast<volatile char*>(alloca(bytes));
  for (std::size_t offset = bytes; offset >= kPage; offset -= kPage) block[offset - kPage] = 0;
}

}  // namespace

// The main thread's stack is reserved at link time (8 MiB, programs/CMakeLists.txt), far beyond the
// reserve, and committed page by page: touching it now commits it before the heap can take the room.
HostStatus reserve_stack(std::size_t bytes) {
  touch_pages(bytes);
  return {};
}

// A 64-bit process has address space to spare; the commit limit shows as failed allocations.
bool address_space_left(std::size_t) { return true; }

void throw_thread_start_failure(int error_number, std::size_t) {
  if (error_number == ENOMEM) throw std::bad_alloc();
  throw ThreadRefused(std::string("cannot start a thread: ") + std::strerror(error_number));
}

}  // namespace outro
