// The emulated PC: VGA, keyboard and timer, paced through a front end, with a model of drawing speed.
#pragma once

#include <cstdint>

#include "platform/front_end.h"
#include "platform/keyboard.h"
#include "platform/monitor.h"
#include "platform/tick_clock.h"
#include "platform/vga.h"

namespace outro {

// Pixel stores per second of the period machine when nothing else is set.
inline constexpr std::uint64_t kDefaultStoresPerSecond = 1'500'000;

struct MachineConfig {
  // Emulated cost of drawing: pixel stores per second of the period machine; 0 draws at once.
  std::uint64_t stores_per_second = kDefaultStoresPerSecond;
  bool supports_640x480 = true;  // false models an adapter without BIOS mode 12h
  MonitorKind monitor = MonitorKind::colour;
};

// Longest stall of the host (a slow picture, a late or coarse sleep) that the machine makes up by
// drawing on without sleeping. A longer one (the process was stopped, or the host cannot draw as fast
// as the emulated PC) moves the schedule on instead of racing through the missed time.
inline constexpr Nanos kMaxLag = std::chrono::milliseconds(100);

class Machine {
 public:
  Machine(FrontEnd& front_end, TickClock clock, MachineConfig config = {});

  Vga& vga() { return vga_; }
  const Vga& vga() const { return vga_; }
  Keyboard& keyboard() { return keyboard_; }
  // The host's side, for DOS calls that wait on it (a file read that can block).
  FrontEnd& front_end() { return front_end_; }

  // Emulated time since the start. It keeps to the host's clock: drawing that runs ahead of it waits
  // for the host, and when the host has fallen behind (by at most kMaxLag) the machine draws on
  // without sleeping until it has caught up.
  Nanos now();
  // The BIOS tick count at the emulated time.
  std::uint32_t tick_count() { return clock_.ticks_at(now()); }
  // Takes the keys pressed on the host since the last look (the keyboard interrupt's work).
  void poll_keys() { front_end_.poll_keys(keyboard_); }
  // Blocks until the tick count changes: the next tick boundary.
  void wait_for_tick_change();
  // Blocks until a key or a break request is waiting, showing the screen as any wait does. With a
  // front end that wakes for keys nothing but the blink changes wakes it; else it looks at every
  // tick boundary.
  void wait_for_key();
  // The frame the monitor shows at the emulated time now: the screen the show ended on.
  const FinishedFrame& frame_now() { return monitor_.refresh(vga_, now(), front_end_.colour_stage()); }

  // Bills `stores` pixel stores of drawing; inline and cheap, so callers may bill per pixel.
  void bill_stores(std::uint32_t stores) {
    unbilled_stores_ += stores;
    if (unbilled_stores_ >= stores_per_sync_) catch_up();
  }

 private:
  void catch_up();                // turns billed stores into emulated time and waits for the host
  void bill_time();
  Nanos host_now();               // host time since the machine was made
  bool bound_lag(Nanos host);     // keeps emulated time at most kMaxLag behind; true if it moved
  void present(Nanos host);       // hands over the refresh's frame and schedules the next one
  // Presents frames and reads keys until host time `end`, or until `stop` (when given) is true.
  void wait_until(Nanos end, bool (*stop)(const Keyboard&) = nullptr);

  FrontEnd& front_end_;
  TickClock clock_;
  MachineConfig config_;
  Vga vga_;
  Keyboard keyboard_;
  Monitor monitor_;
  Nanos emulated_now_{0};
  std::uint64_t unbilled_stores_ = 0;
  std::uint64_t stores_per_sync_;
  std::uint64_t store_remainder_ = 0;  // ns * stores_per_second not yet turned into whole ns
  Nanos next_present_{0};         // host time of the next refresh to show
  Nanos host_origin_;             // the front end's time when the machine was made
};

}  // namespace outro
