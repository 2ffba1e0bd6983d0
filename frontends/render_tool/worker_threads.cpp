// The workers' queue: one mutex, one condition variable, jobs taken first in, first out; the quiet
// threads themselves are the system's (posix/quiet_thread.cpp, windows/quiet_thread.cpp).
#include "frontends/render_tool/worker_threads.h"

#include <new>

#include "host/out_of_memory.h"

namespace outro {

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
