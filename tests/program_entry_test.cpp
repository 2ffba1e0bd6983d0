// The programs' entry: each way a program's work can end gives its status and at most one line.
#include "host/program_entry.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "address_sanitizer.h"
#include "host/out_of_memory.h"

namespace outro {
namespace {

TEST(ProgramEntry, EachEndingGivesItsStatusAndOneLine) {
  const struct {
    const char* name;
    std::function<int()> body;
    int status;
    std::string line;
  } cases[] = {
      {"its own status", [] { return 53; }, 53, ""},
      {"memory running out", []() -> int { throw std::bad_alloc(); }, 7, "p: out of memory\n"},
      {"a thread refused", []() -> int { throw ThreadRefused("cannot start a thread: no"); }, 71,
       "p: cannot start a thread: no\n"},
      {"a fault", []() -> int { throw std::logic_error("broken"); }, 70, "p: internal error: broken\n"},
      {"a fault naming a path with an escape", []() -> int { throw std::runtime_error("no \x1b]0;x\a/f"); }, 70,
       "p: internal error: no \\x1b]0;x\\x07/f\n"},
      {"something else", []() -> int { throw 5; }, 70, "p: internal error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_program_entry("p", c.body), c.status);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
}

// An exception that ends a thread of the program's own reaches no catch: std::terminate, which
// otherwise aborts with several lines of the C++ library's.
TEST(ProgramEntry, AnExceptionThatEndsAThreadIsOneLineAndAStatusNotAnAbort) {
  const auto escaping = [](auto exception) {
    return [exception] {
      return run_program_entry("p", [exception] {
        std::thread([exception] { throw exception; }).join();
        return 0;
      });
    };
  };
  EXPECT_EXIT(escaping(std::bad_alloc())(), ::testing::ExitedWithCode(7), "^p: out of memory\n$");
  EXPECT_EXIT(escaping(std::runtime_error("lost"))(), ::testing::ExitedWithCode(70), "^p: internal error: lost\n$");
}

std::size_t mapped_bytes_now() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A thread that cannot start is out of memory when no stack fits in the address space left, else
// the limit on processes.
TEST(ProgramEntry, AThreadThatCannotStartIsOutOfMemoryOnlyWhenNoStackFits) {
  try {
    throw_thread_start_failure(EAGAIN);
    ADD_FAILURE() << "nothing thrown";
  } catch (const ThreadRefused& refused) {
    EXPECT_NE(std::string(refused.what()).find("ulimit -u"), std::string::npos) << refused.what();
  }
  if (testing::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  const auto under_a_tight_limit = [] {
    rlimit tight{};
    ::getrlimit(RLIMIT_AS, &tight);
    tight.rlim_cur = mapped_bytes_now() + (1 << 20);
    ::setrlimit(RLIMIT_AS, &tight);
    try {
      throw_thread_start_failure(EAGAIN);
    } catch (const std::bad_alloc&) {
      std::_Exit(7);
    } catch (...) {
    }
    std::_Exit(1);
  };
  EXPECT_EXIT(under_a_tight_limit(), ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace outro
