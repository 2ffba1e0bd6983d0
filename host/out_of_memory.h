// Running out of memory ends a program with one line and status 7, never with a signal: the exit
// status, and the stack grown up front so that no stack page is left for the kernel to map.
#pragma once

#include <cstddef>

#include "host/host_result.h"

namespace outro {

// The exit status when memory runs out outside the show's own handling: the show's out-of-memory
// run-time error number.
inline constexpr int kOutOfMemoryStatus = 7;

// The depth reserved by the programs: the machine lives on the stack (about 380 KiB) and the
// deepest call chain below it, the exception unwinder and the PNG encoder included, stays far
// under this.
inline constexpr std::size_t kReservedStackBytes = 1 << 20;

// Touches `bytes` of stack below the caller's frame. Under an address-space limit (RLIMIT_AS) the
// kernel grows a stack only while address space is left; once the heap has taken the rest, a new
// stack page ends the program with SIGSEGV, typically inside the very code that reports the lack
// of memory. Fails, touching nothing, when the limits leave no room for the reserve.
HostStatus reserve_stack(std::size_t bytes = kReservedStackBytes);

}  // namespace outro
