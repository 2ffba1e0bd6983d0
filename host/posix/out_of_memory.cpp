// Stack reserve: checks the address-space and stack limits, then touches every page of the reserve.
#include "host/out_of_memory.h"

#include <alloca.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/posix/process_limit.h"

namespace outro {

namespace {

// Address space already mapped by the process, from /proc/self/statm; 0 if unknown. Read without
// stdio, whose buffers could not be allocated when the limit is tight.
std::size_t mapped_bytes() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[64] = {};
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return 0;
  return std::strtoul(text, nullptr, 10) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

bool limit_below(int resource, std::size_t bytes) {
  rlimit limit{};
  return ::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < bytes;
}

[[gnu::noinline]] void touch_pages(std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  volatile char* block = static_cast<volatile char*>(alloca(bytes));
  for (std::size_t offset = bytes; offset >= page; offset -= page) block[offset - page] = 0;
}

}  // namespace

HostStatus reserve_stack(std::size_t bytes) {
  // The reserve comes on top of what is mapped and of the stack in use; 1 MiB of slack covers the
  // arguments, the environment, the frames above the caller and a first allocation or two.
  constexpr std::size_t kSlackBytes = 1 << 20;
  if (limit_below(RLIMIT_STACK, bytes + kSlackBytes)) {
    return HostError{"out of memory: the stack limit (ulimit -s) is below " +
                     std::to_string((bytes + kSlackBytes) >> 10) + " KiB"};
  }
  // No room left may also mean no room for a message on the heap: this one fits in the string.
  if (limit_below(RLIMIT_AS, mapped_bytes() + bytes + kSlackBytes)) return HostError{"out of memory"};
  touch_pages(bytes);
  return {};
}

bool address_space_left(std::size_t bytes) { return !limit_below(RLIMIT_AS, mapped_bytes() + bytes); }

void throw_thread_start_failure(int error_number, std::size_t stack_bytes) {
  if (stack_bytes == 0) {
    // A new thread's stack is as large as the stack limit, or glibc's 8 MiB when there is none.
    constexpr std::size_t kDefaultThreadStackBytes = 8 << 20;
    rlimit stack{};
    const bool limited = ::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY;
    stack_bytes = limited ? static_cast<std::size_t>(stack.rlim_cur) : kDefaultThreadStackBytes;
  }
  if (!address_space_left(stack_bytes)) throw std::bad_alloc();
  std::string message = std::string("cannot start a thread: ") + std::strerror(error_number);
  if (error_number == EAGAIN) message += process_limit_cause();
  throw ThreadRefused(message);
}

}  // namespace outro
