// The quiet threads on POSIX: pthreads with every signal blocked and a small stack; the cores of
// the process's affinity.
#include <sched.h>

#include <algorithm>
#include <csignal>
#include <new>

#include "frontends/render_tool/worker_threads.h"
#include "host/out_of_memory.h"

namespace outro {

int available_cores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(1, CPU_COUNT(&cores));
}

QuietThread::QuietThread(std::function<void()> body) : body_(std::make_unique<std::function<void()>>(std::move(body))) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) throw std::bad_alloc();
  sigset_t all;
  sigfillset(&all);
  int failed = ::pthread_attr_setstacksize(&attributes, kStackBytes);
  if (failed == 0) failed = ::pthread_attr_setsigmask_np(&attributes, &all);
  if (failed == 0) failed = ::pthread_create(&thread_, &attributes, run, body_.get());
  ::pthread_attr_destroy(&attributes);
  // EAGAIN is the process limit (ulimit -u) as often as memory: throw_thread_start_failure tells.
  if (failed == ENOMEM) throw std::bad_alloc();
  if (failed != 0) throw_thread_start_failure(failed, kStackBytes);
}

}  // namespace outro
