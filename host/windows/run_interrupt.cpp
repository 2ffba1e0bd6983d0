// The console's stop requests (Ctrl+C, Ctrl+Break, its closing, logoff, shutdown): the first is
// kept in one lock-free atomic and sets an event that waits look at.
#include "host/run_interrupt.h"

#include <windows.h>

#include <atomic>
#include <csignal>

#include "host/windows/event_wait.h"
#include "host/windows/interrupt_event.h"

namespace outro {

namespace {

// A console handler runs on a thread of its own and reaches process-wide state only.
std::atomic<int> g_first_signal{0};
std::atomic<unsigned> g_kinds_seen{0};
std::atomic<HANDLE> g_wake{nullptr};

int signal_of(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return SIGBREAK;
    default: return SIGTERM;  // the console closed, the user logs off, the system shuts down
  }
}

BOOL WINAPI on_console_event(DWORD event) {
  const int signal = signal_of(event);
  const unsigned kind = 1u << signal;
  if ((g_kinds_seen.fetch_or(kind) & kind) != 0) return FALSE;  // the second of a kind: the default, the end
  int none = 0;
  g_first_signal.compare_exchange_strong(none, signal);
  if (const HANDLE wake = g_wake.load()) SetEvent(wake);
  // For a closing console or session Windows ends the process once this returns: it waits here
  // while the program removes its unfinished outputs and ends by itself.
  if (signal == SIGTERM) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

struct RunInterrupt::Handlers {
  HANDLE wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

RunInterrupt::RunInterrupt() : handlers_(std::make_unique<Handlers>()) {
  g_first_signal.store(0);
  g_kinds_seen.store(0);
  g_wake.store(handlers_->wake);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

RunInterrupt::~RunInterrupt() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  g_wake.store(nullptr);
  if (handlers_->wake) CloseHandle(handlers_->wake);
}

int RunInterrupt::signal() const { return g_first_signal.load(); }

void RunInterrupt::wait_readable(int fd) const {
  outro::wait_readable(fd, {handlers_->wake}, [this] { check(); });
}

std::string RunInterrupt::name_of(int signal) {
  switch (signal) {
    case SIGINT: return "Ctrl+C";
    case SIGBREAK: return "Ctrl+Break";
    default: return "the console's closing";
  }
}

void* interrupt_event(const RunInterrupt&) { return g_wake.load(); }

}  // namespace outro
