// Threads of outro-render besides the show's: each blocks every signal and has a small stack; a
// fixed set of them runs jobs in the order given, each job's result a future.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace outro {

// The cores this process may run on (its CPU affinity, as taskset sets it), at least 1.
int available_cores();

// A thread running `body`, joined when the object goes. It blocks every signal, so that SIGINT,
// SIGTERM and SIGHUP keep reaching the show's thread and interrupting its blocking calls as in a
// run of one thread; its stack is kStackBytes, not the 8 MiB of the default, which under an
// address-space limit would leave no room for threads. Running out of memory for it throws
// std::bad_alloc.
class QuietThread {
 public:
  static constexpr std::size_t kStackBytes = 1 << 20;

  explicit QuietThread(std::function<void()> body);
  ~QuietThread();
  QuietThread(const QuietThread&) = delete;
  QuietThread& operator=(const QuietThread&) = delete;

 private:
  static void* run(void* body);

  std::unique_ptr<std::function<void()>> body_;
  pthread_t thread_{};
};

class WorkerThreads {
 public:
  // Starts up to `count` threads, fewer when memory for more runs out or the limit on processes
  // (ulimit -u) is reached; with none, run() runs each
  // job at once on the caller's thread.
  explicit WorkerThreads(int count);
  // Jobs not yet started are dropped (their futures report a broken promise); running ones finish.
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  int count() const { return static_cast<int>(threads_.size()); }

  // Queues `job`; its result, or the exception it threw, arrives through the future.
  template <typename Job>
  std::future<std::invoke_result_t<Job>> run(Job job) {
    auto task = std::make_shared<std::packaged_task<std::invoke_result_t<Job>()>>(std::move(job));
    std::future<std::invoke_result_t<Job>> result = task->get_future();
    if (threads_.empty()) {
      (*task)();
    } else {
      queue([task] { (*task)(); });
    }
    return result;
  }

 private:
  void queue(std::function<void()> job);
  void work();
  void stop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<QuietThread>> threads_;
};

}  // namespace outro
