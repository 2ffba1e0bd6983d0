// The programs' common entry: reserve, the process's set-up, and the last catch.
#include "host/program_entry.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "host/out_of_memory.h"
#include "host/process_setup.h"
#include "host/show_settings.h"

namespace outro {

namespace {

// A terminate handler can reach nothing but process-wide state: the program's name, set once.
std::atomic<const char*> g_program{""};

// An exception that ends a thread of its own: no unwinding follows, so the line is all there is.
[[noreturn]] void report_termination() {
  const char* program = g_program.load();
  int status = kInternalErrorStatus;
  try {
    if (const std::exception_ptr escaped = std::current_exception()) std::rethrow_exception(escaped);
    std::fprintf(stderr, "%s: internal error: terminated\n", program);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", program);
    status = kOutOfMemoryStatus;
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "%s: internal error: %s\n", program, fault.what());
  } catch (...) {
    std::fprintf(stderr, "%s: internal error\n", program);
  }
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace

int run_program_entry(const char* program, const std::function<int()>& body) {
  g_program.store(program);
  std::set_terminate(report_termination);
  if (const HostStatus reserved = reserve_stack(); !reserved) {
    std::fprintf(stderr, "%s: %s\n", program, reserved.error().message.c_str());
    return kOutOfMemoryStatus;
  }
  set_up_process();
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", program);
    return kOutOfMemoryStatus;
  } catch (const ThreadRefused& refused) {
    std::fprintf(stderr, "%s: %s\n", program, readable_line(refused.what()).c_str());
    return kSystemRefusalStatus;
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "%s: internal error: %s\n", program, readable_line(fault.what()).c_str());
    return kInternalErrorStatus;
  } catch (...) {
    std::fprintf(stderr, "%s: internal error\n", program);
    return kInternalErrorStatus;
  }
}

}  // namespace outro
