// The keyboard as the show sees it: the Ctrl+Break flag and the BIOS buffer of waiting keys.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace outro {

// A key press as the keyboard interrupt sees it.
struct KeyPress {
  std::uint8_t scan_code = 0;  // set-1 make code; 46h is Scroll Lock, and Break while Ctrl is held
  std::uint8_t ascii = 0;
  bool ctrl = false, shift = false, alt = false;
};

inline constexpr std::uint8_t kScanScrollLockBreak = 0x46;

class Keyboard {
 public:
  // The keyboard interrupt: Ctrl alone with scan code 46h sets the break flag and is swallowed;
  // every other key goes to the BIOS buffer, which the show never reads.
  void key_pressed(const KeyPress& key);

  // Safe from signal handlers: the console's own break request.
  void request_break() noexcept { break_requested_.store(true, std::memory_order_relaxed); }
  // Tests and clears the flag in one step.
  bool take_break_request() noexcept { return break_requested_.exchange(false, std::memory_order_relaxed); }
  bool break_requested() const noexcept { return break_requested_.load(std::memory_order_relaxed); }

  void discard_keys() noexcept { count_ = 0; }
  std::size_t keys_waiting() const noexcept { return count_; }

 private:
  static constexpr std::size_t kBufferKeys = 15;  // the BIOS ring holds 15 keys; more are dropped

  std::atomic<bool> break_requested_{false};
  std::size_t count_ = 0;  // keys in the buffer; the show never reads one, so only their number is kept
};

}  // namespace outro
