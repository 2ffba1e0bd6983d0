// Signal handlers that only set bits of one lock-free atomic word.
#include "host/posix/host_signals.h"

#include <pthread.h>

#include <atomic>

namespace outro {

namespace {

// The job-control signals come last, so that a front end without job control leaves them out.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};
constexpr int kWithoutJobControl = 4;

// A signal handler can reach nothing but process-wide state: the one flag word of all signals.
std::atomic<unsigned> g_pending{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

unsigned bit_of(int signal) {
  for (unsigned i = 0; i < std::size(kSignals); ++i)
    if (kSignals[i] == signal) return 1u << i;
  return 0;
}

extern "C" void record_signal(int signal) {
  g_pending.fetch_or(bit_of(signal), std::memory_order_relaxed);
  SignalWake::notify();
}

void install(int signal, struct sigaction* saved) {
  struct sigaction action {};
  action.sa_handler = record_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a sleep or a poll returns at once so the front end can react
  sigaction(signal, &action, saved);
}

}  // namespace

HostSignals::HostSignals(bool job_control) : handled_(job_control ? kCount : kWithoutJobControl) {
  static_assert(std::size(kSignals) == kCount);
  g_pending.store(0, std::memory_order_relaxed);
  for (int i = 0; i < handled_; ++i) install(kSignals[i], &saved_[i]);
}

HostSignals::~HostSignals() {
  for (int i = 0; i < handled_; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
}

bool HostSignals::take(int signal) {
  const unsigned bit = bit_of(signal);
  return (g_pending.fetch_and(~bit, std::memory_order_relaxed) & bit) != 0;
}

bool HostSignals::termination_requested() const {
  return (g_pending.load(std::memory_order_relaxed) & (bit_of(SIGTERM) | bit_of(SIGHUP))) != 0;
}

bool HostSignals::pending(int signal) const {
  return (g_pending.load(std::memory_order_relaxed) & bit_of(signal)) != 0;
}

void HostSignals::stop_process() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGTSTP, &default_action, nullptr);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  install(SIGTSTP, nullptr);
}

void HostSignals::block_in_this_thread() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace outro
