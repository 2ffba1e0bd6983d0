// The quiet threads (pthreads with every signal blocked and a small stack) and the workers' queue:
// one mutex, one condition variable, jobs taken first in, first out.
#include "frontends/render_tool/worker_threads.h"

#include <sched.h>

#include <algorithm>
#include <csignal>
#include <new>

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

QuietThread::~QuietThread() { ::pthread_join(thread_, nullptr); }

void* QuietThread::run(void* body) {
  (*static_cast<std::function<void()>*>(body))();
  return nullptr;
}

WorkerThreads::WorkerThreads(int count) {
  threads_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    try {
      threads_.push_back(std::make_unique<QuietThread>([this] { work(); }));
    } catch (const std::bad_alloc&) {
      break;  // the threads started do the work
    } catch (const ThreadRefused&) {
      break;  // as many as the process limit allows
    }
  }
}

WorkerThreads::~WorkerThreads() { stop(); }

void WorkerThreads::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  threads_.clear();  // joins
}

void WorkerThreads::queue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkerThreads::work() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace outro
