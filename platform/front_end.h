// The host boundary: what a front end (window, terminal, off-screen) does for the emulated PC.
#pragma once

#include "platform/finished_frame.h"
#include "platform/keyboard.h"
#include "platform/tick_clock.h"

namespace outro {

// Thrown by a front end (from poll_keys or sleep_until) when the host ends the program at once:
// the window was closed or a termination signal arrived. Nothing of the show runs after it.
struct HostQuit {};

// Implemented by each front end; the emulated machine calls it from the show's thread only.
//
// Call order:
//   1. now() may be called at any time; it is monotonic, 0 when the show starts.
//   2. Whenever the show waits (a pause, or drawing that runs ahead of its emulated speed), the
//      machine loops until the wait's end time:
//        poll_keys(keyboard)   - report keys pressed since the last call;
//        present(frame)        - when a refresh of the emulated monitor is due and shows_frames():
//                                the finished frame of that refresh (picture, palette, mode,
//                                blink phase, whether it changed); read it, keep no reference;
//        sleep_until(t)        - block (no busy wait) until t, the next refresh or the wait's end.
//   3. poll_keys may also be called outside a wait, when the show looks for Ctrl+Break.
//   3a. wait_readable(fd) before each read of a file that can keep the show waiting (a FIFO, a
//      device), so that the host can end the program while nothing comes.
//   4. After the show has ended, the program's entry hands the frame of the final screen to the
//      front end (outside this interface) to show the last screen.
// A virtual-time front end advances now() only inside sleep_until.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual Nanos now() = 0;
  virtual void poll_keys(Keyboard& keyboard) = 0;
  // False for a front end that shows nothing: the machine then makes no frames for it.
  virtual bool shows_frames() const { return true; }
  // False for a front end that does nothing with an unchanged frame: within one wait, where video
  // memory stays as it is, the machine then presents only refreshes where the blink phase changes.
  virtual bool wants_every_refresh() const { return true; }
  // True for a front end that, given a frame of a text screen, goes on showing it at the blink
  // phases of later refreshes by itself (blink_phase_at of the frame's time plus the time since)
  // until the next frame comes; with wants_every_refresh() false, the machine then presents only
  // the first refresh of a wait, and a wait for a key leaves the show's thread asleep.
  virtual bool blinks_still_screens() const { return false; }
  // False for a front end that does not draw the text cursor (the terminal, which writes characters
  // with its own cursor hidden): the cursor's blinks change nothing it shows, so waits do not
  // present them.
  virtual bool draws_cursor() const { return true; }
  // True for a front end whose sleep_until returns early when a key or a request to end arrives:
  // waiting for a key, the machine then sleeps from one blink change to the next instead of
  // looking at every tick.
  virtual bool wakes_for_keys() const { return false; }
  // The colours the front end shows the palette in (its look's colour stage), asked at every
  // refresh: every frame's palette goes through it once, before pictures and text are made of it.
  virtual ColourStage colour_stage() const { return nullptr; }
  virtual void present(const FinishedFrame& frame) = 0;
  virtual void sleep_until(Nanos t) = 0;
  // Returns once `fd` can be read without blocking, or throws, as poll_keys may, when the host
  // ends the program first. By default it returns at once and the machine waits for the file alone.
  virtual void wait_readable(int /*fd*/) {}
};

}  // namespace outro
