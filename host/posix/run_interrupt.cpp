// The interrupting signals' handler: it keeps the first signal in one lock-free atomic.
#include "host/run_interrupt.h"

#include <atomic>

namespace outro {

namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// A signal handler can reach nothing but process-wide state.
std::atomic<int> g_first_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void record_first_signal(int signal) {
  int none = 0;
  g_first_signal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
  SignalWake::notify();
}

}  // namespace

RunInterrupt::RunInterrupt() {
  g_first_signal.store(0, std::memory_order_relaxed);
  struct sigaction action {};
  action.sa_handler = record_first_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // the handler is for the first signal of each kind only
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &saved_[i]);
}

RunInterrupt::~RunInterrupt() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
}

int RunInterrupt::signal() const { return g_first_signal.load(std::memory_order_relaxed); }

void RunInterrupt::wait_readable(int fd) const {
  outro::wait_readable(fd, wake_, [this] { check(); });
}

}  // namespace outro
