// Signal handlers that only set bits of one lock-free atomic word.
#include "frontends/host_signals.h"

#include <atomic>

#include <pthread.h>

namespace outro {

namespace {

constexpr int kSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};

// A signal handler can reach nothing but process-wide state: the one flag word of all signals.
std::atomic<unsigned> g_pending{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

unsigned bit_of(int signal) {
  for (unsigned i = 0; i < 4; ++i)
    if (kSignals[i] == signal) return 1u << i;
  return 0;
}

extern "C" void record_signal(int signal) { g_pending.fetch_or(bit_of(signal), std::memory_order_relaxed); }

}  // namespace

HostSignals::HostSignals() {
  g_pending.store(0, std::memory_order_relaxed);
  struct sigaction action {};
  action.sa_handler = record_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a sleep returns at once so the front end can react
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &action, &saved_[i]);
}

HostSignals::~HostSignals() {
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
}

bool HostSignals::take(int signal) {
  const unsigned bit = bit_of(signal);
  return (g_pending.fetch_and(~bit, std::memory_order_relaxed) & bit) != 0;
}

bool HostSignals::termination_requested() const {
  return (g_pending.load(std::memory_order_relaxed) & (bit_of(SIGTERM) | bit_of(SIGHUP))) != 0;
}

void HostSignals::block_in_this_thread() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace outro
