// The programs' common entry: reserve, signal disposition, and the last catch.
#include "host/program_entry.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>

#include "host/out_of_memory.h"

namespace outro {

int run_program_entry(const char* program, const std::function<int()>& body) {
  if (const HostStatus reserved = reserve_stack(); !reserved) {
    std::fprintf(stderr, "%s: %s\n", program, reserved.error().message.c_str());
    return kOutOfMemoryStatus;
  }
  std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit shows as a failed write (EFBIG), not as a death
  // A pipe or socket whose reader has gone (ffmpeg, the X server) shows as a failed write (EPIPE),
  // and a stray SIGPIPE leaves no unfinished output behind.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", program);
    return kOutOfMemoryStatus;
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "%s: internal error: %s\n", program, fault.what());
    return kInternalErrorStatus;
  } catch (...) {
    std::fprintf(stderr, "%s: internal error\n", program);
    return kInternalErrorStatus;
  }
}

}  // namespace outro
