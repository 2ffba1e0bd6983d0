// The POSIX process: the signals of failed writes ignored.
#include "host/process_setup.h"

#include <csignal>

namespace outro {

void set_up_process() {
  std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit shows as a failed write (EFBIG), not as a death
  // A pipe or socket whose reader has gone (ffmpeg, the X server) shows as a failed write (EPIPE),
  // and a stray SIGPIPE leaves no unfinished output behind.
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace outro
