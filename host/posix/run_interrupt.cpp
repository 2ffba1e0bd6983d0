// The interrupting signals' handler: it keeps the first signal in one lock-free atomic.
#include "host/run_interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include "host/posix/signal_wake.h"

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

struct RunInterrupt::Handlers {
  SignalWake wake;  // made before the handlers that write to it are installed
  struct sigaction saved[3]{};
};

RunInterrupt::RunInterrupt() : handlers_(std::make_unique<Handlers>()) {
  g_first_signal.store(0, std::memory_order_relaxed);
  struct sigaction action {};
  action.sa_handler = record_first_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking call returns; the handler is for the first signal of each kind only.
  action.sa_flags = SA_RESETHAND;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &handlers_->saved[i]);
}

RunInterrupt::~RunInterrupt() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &handlers_->saved[i], nullptr);
}

int RunInterrupt::signal() const { return g_first_signal.load(std::memory_order_relaxed); }

void RunInterrupt::wait_readable(int fd) const {
  outro::wait_readable(fd, handlers_->wake, [this] { check(); });
}

std::string RunInterrupt::name_of(int signal) { return std::string("SIG") + sigabbrev_np(signal); }

}  // namespace outro
