// Pacing of the emulated PC: emulated time kept on the host's schedule, tick waits, drawing cost.
#include "platform/machine.h"

#include <algorithm>

namespace outro {

namespace {
// Bill drawing about every millisecond of emulated time, so frames sample the build-up finely.
constexpr std::uint64_t kSyncsPerSecond = 1000;
// The longest a wait sleeps at once: a screen that never blinks is looked at again after it. A front
// end that blinks still screens itself has nothing to be looked at for; its sleeps are capped only so
// that deadlines stay far from overflowing.
constexpr Nanos kLongestSleep = std::chrono::seconds(1);
constexpr Nanos kLongestStillSleep = std::chrono::hours(1);
}  // namespace

Machine::Machine(FrontEnd& front_end, TickClock clock, MachineConfig config)
    : front_end_(front_end),
      clock_(clock),
      config_(config),
      vga_(config.supports_640x480, config.monitor),
      stores_per_sync_(config.stores_per_second == 0
                           ? UINT64_MAX
                           : std::max<std::uint64_t>(1, config.stores_per_second / kSyncsPerSecond)),
      host_origin_(front_end.now()) {}

void Machine::bill_time() {
  if (unbilled_stores_ == 0 || config_.stores_per_second == 0) {
    unbilled_stores_ = 0;
    return;
  }
  const std::uint64_t scaled = unbilled_stores_ * std::uint64_t{kNanosPerSecond} + store_remainder_;
  emulated_now_ += Nanos(static_cast<Nanos::rep>(scaled / config_.stores_per_second));
  store_remainder_ = scaled % config_.stores_per_second;
  unbilled_stores_ = 0;
}

Nanos Machine::host_now() { return front_end_.now() - host_origin_; }

bool Machine::bound_lag(Nanos host) {
  if (host - emulated_now_ <= kMaxLag) return false;
  emulated_now_ = host - kMaxLag;
  return true;
}

Nanos Machine::now() {
  bill_time();
  bound_lag(host_now());
  return emulated_now_;
}

void Machine::catch_up() {
  bill_time();
  const Nanos host = host_now();
  if (emulated_now_ > host) {
    wait_until(emulated_now_);
    bound_lag(host_now());
  } else if (bound_lag(host)) {
    // The host cannot keep up with the drawing: the schedule slips, but pictures keep coming.
    front_end_.poll_keys(keyboard_);
    if (host >= next_present_) present(host);
  }
  // Otherwise the machine is behind the host within the bound: it draws on without sleeping.
}

void Machine::wait_for_tick_change() {
  const Nanos boundary = clock_.next_boundary_after(now());
  wait_until(boundary);
  emulated_now_ = boundary;
  bound_lag(host_now());
}

void Machine::wait_for_key() {
  const auto key_waiting = [](const Keyboard& keyboard) {
    return keyboard.keys_waiting() != 0 || keyboard.break_requested();
  };
  if (!front_end_.wakes_for_keys()) {
    while (!key_waiting(keyboard_)) wait_for_tick_change();
    return;
  }
  wait_until(Nanos::max(), key_waiting);
  bound_lag(host_now());
}

void Machine::present(Nanos host) {
  if (front_end_.shows_frames()) front_end_.present(monitor_.refresh(vga_, host, front_end_.colour_stage()));
  // Refreshes missed while presenting are dropped: the next one is the first still ahead.
  const Nanos period = refresh_period(vga_.mode());
  next_present_ = (std::max(host, host_now()) / period + 1) * period;
}

void Machine::wait_until(Nanos end, bool (*stop)(const Keyboard&)) {
  // Nothing draws while the machine waits: after one refresh is shown, the picture can change only
  // with the blink phase, so a front end that skips unchanged frames is woken for those alone, and
  // one that blinks a still screen by itself for none.
  const bool blinks_itself = front_end_.blinks_still_screens();
  Nanos unchanged_until{0};
  for (;;) {
    front_end_.poll_keys(keyboard_);
    if (stop && stop(keyboard_)) return;
    const Nanos host = host_now();
    if (host >= end) return;
    if (host >= next_present_ && host >= unchanged_until) {
      present(host);
      if (!front_end_.wants_every_refresh())
        unchanged_until = blinks_itself ? Nanos::max() : monitor_.next_change_after(host, front_end_.draws_cursor());
    }
    // A screen that never blinks, waited on without end, is looked at again after a second.
    const Nanos wake = std::min(end, std::max(next_present_, unchanged_until));
    front_end_.sleep_until(host_origin_ + std::min(wake, host + (blinks_itself ? kLongestStillSleep : kLongestSleep)));
  }
}

}  // namespace outro
