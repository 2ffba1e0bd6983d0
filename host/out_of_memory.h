// Running out of memory ends a program with one line and status 7, never with a signal: the exit
// status, and the stack grown up front so that no stack page is left for the kernel to map.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "host/exit_status.h"
#include "host/host_result.h"

namespace outro {

// The depth reserved by the programs: the machine lives on the stack (about 380 KiB) and the
// deepest call chain below it, the exception unwinder and the PNG encoder included, stays far
// under this.
inline constexpr std::size_t kReservedStackBytes = 1 << 20;

// Touches `bytes` of stack below the caller's frame. Under an address-space limit (RLIMIT_AS) the
// kernel grows a stack only while address space is left; once the heap has taken the rest, a new
// stack page ends the program with SIGSEGV, typically inside the very code that reports the lack
// of memory. Fails, touching nothing, when the limits leave no room for the reserve.
HostStatus reserve_stack(std::size_t bytes = kReservedStackBytes);

// Whether the address-space limit leaves room for `bytes` more than is mapped now. Some libraries
// do not survive running out of memory while they start (Xlib's locale set-up dereferences what
// it failed to allocate), so their start is refused up front when the room is short.
bool address_space_left(std::size_t bytes);

// A thread could not be started for a reason other than memory: the limit on processes and
// threads (ulimit -u) is reached. Its message is the program's line.
struct ThreadRefused : std::runtime_error {
  explicit ThreadRefused(const std::string& message) : std::runtime_error(message) {}
};

// After pthread_create failed with `error_number`: throws std::bad_alloc when the address space
// has no room left for the new thread's stack of `stack_bytes` (0: the default size), which is
// mapped when the thread starts (the failure is then EAGAIN too), else ThreadRefused.
[[noreturn]] void throw_thread_start_failure(int error_number, std::size_t stack_bytes = 0);

}  // namespace outro
