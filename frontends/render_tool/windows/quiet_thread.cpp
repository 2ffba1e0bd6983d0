// The quiet threads on Windows: winpthreads with a small stack (Windows has no signals to block:
// the console's stop requests come on a thread of their own); the cores the process may run on.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <new>

#include "frontends/render_tool/worker_threads.h"
#include "host/out_of_memory.h"

namespace outro {

int available_cores() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  return std::max(1, std::popcount(static_cast<unsigned long long>(process)));
}

QuietThread::QuietThread(std::function<void()> body) : body_(std::make_unique<std::function<void()>>(std::move(body))) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) throw std::bad_alloc();
  int failed = ::pthread_attr_setstacksize(&attributes, kStackBytes);
  if (failed == 0) failed = ::pthread_create(&thread_, &attributes, run, body_.get());
  ::pthread_attr_destroy(&attributes);
  if (failed == EAGAIN || failed == ENOMEM) throw std::bad_alloc();
  if (failed != 0) throw_thread_start_failure(failed, kStackBytes);
}

}  // namespace outro
