// The show's entry: picks a front end, runs the show on it, exits with the show's status.
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>

#include "frontends/launcher.h"
#include "frontends/out_of_memory.h"

int main() {
  if (const outro::HostStatus reserved = outro::reserve_stack(); !reserved) {
    std::fprintf(stderr, "outro: %s\n", reserved.error().message.c_str());
    return outro::kOutOfMemoryStatus;
  }
  std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit shows as a failed write (EFBIG), not as a death
  try {
    return outro::run_program();
  } catch (const std::bad_alloc&) {
    std::fputs("outro: out of memory\n", stderr);
    return outro::kOutOfMemoryStatus;
  } catch (const std::exception& fault) {
    // Unwinding has given the terminal or the window back; say why the program stopped.
    std::fprintf(stderr, "outro: internal error: %s\n", fault.what());
    return 70;
  } catch (...) {
    std::fprintf(stderr, "outro: internal error\n");
    return 70;
  }
}
