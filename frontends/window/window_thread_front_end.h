// The window front end's part both systems share: the show's thread hands finished frames to a
// thread that owns every SDL call and takes the window's keys back; the window thread draws what
// it holds when a new picture came, the host lost the window's contents or a still screen blinks
// or fades; the window keys (F9, F11, F12, the exhibition's F10). How the threads wake each other,
// how the window is made and how the window thread waits are each system's own
// (window_front_end.cpp, windows/window_front_end.cpp).
#pragma once

#include <SDL.h>

#include <atomic>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "frontends/window/window_front_end.h"
#include "frontends/window/window_painter.h"
#include "host/real_time.h"
#include "pipeline/picture_pipeline.h"

namespace outro {

class WindowThreadFrontEnd : public LiveFrontEnd {
 public:
  Nanos now() override { return clock_.now(); }
  void poll_keys(Keyboard& keyboard) override;
  // An unchanged frame is dropped: the window thread fades the look's afterglow and blinks a still
  // screen on its own.
  void present(const FinishedFrame& frame) override;

  // Unchanged frames are dropped, the window thread shows a still screen's blink changes and the
  // afterglow's fading itself, and it follows resizes.
  bool wants_every_refresh() const override { return false; }
  bool blinks_still_screens() const override { return true; }
  bool holds_final_screen() const override { return true; }
  // Keys and the window's end end the show's sleep at once (the host's stop requests end it anyway).
  bool wakes_for_keys() const override { return true; }
  ColourStage colour_stage() const override;
  void finish(const FinishedFrame&) override {}

 protected:
  explicit WindowThreadFrontEnd(const WindowOptions& options);
  // The system's part calls stop_thread() in its own destructor, while what the thread uses is there.
  ~WindowThreadFrontEnd() override = default;

  // Starts the window thread and waits until the window is open, or says why it is not.
  HostStatus start_thread();
  void stop_thread();
  // On the show's thread: throws once the window has ended (HostQuit, or what ended the window
  // thread) or the host asks the program to stop.
  void check_quit();
  // On the window thread: the window was closed or destroyed, an end key pressed or the
  // screensaver's user came back: the show's thread ends the program at once.
  void close();
  // A key for the show: the emulated keyboard gets it at the show's next look.
  void pass_key(const KeyPress& key);

  // When, on the window's clock, the picture shown must be drawn again though no frame came: at the
  // next blink change of a still text screen (the show's thread sleeps through a wait), or while the
  // monitor look's afterglow still fades, at the next refresh; else never (Nanos::max()), as while
  // the window is minimised or hidden: it is drawn whole when it shows again.
  Nanos next_redraw() const;
  // Until an SDL event comes (then in `event`, returning true) or `due` does.
  bool wait_for_sdl_event(Nanos due, SDL_Event& event) const;
  // Returns whether the window must be drawn again whole.
  bool handle(const SDL_Event& event);
  // After a wait that ended at `due` or earlier: takes a new picture, draws when one came, the
  // window was lost or what is shown changes by itself; returns whether it drew.
  bool draw_what_changed(bool window_lost, Nanos due);
  bool stopping() const { return stopping_.load(); }
  LookChoice look_choice() const { return {look_.load(), options_.look.monitor, options_.look.scale}; }

  // The system's parts. On the show's thread: whether the host asks the program to stop (a
  // signal, the console), and waking it from the window thread.
  virtual bool stop_requested() = 0;
  virtual void wake_show() = 0;
  // Waking the window thread from the show's thread.
  virtual void wake_window() = 0;
  // On the window thread: what comes before SDL's first call, opening the window, waiting and
  // drawing until the end, and closing it.
  virtual void enter_window_thread() {}
  virtual HostStatus start_window() = 0;
  virtual void event_loop() = 0;
  virtual void close_window() = 0;
  // Whether `event` ends the program by this system's rule, and whether the keys are read.
  virtual bool ends_window(const SDL_Event&) { return false; }
  virtual bool takes_keys() const { return true; }

  const WindowOptions options_;
  RealTime clock_;               // show's thread
  const RealTime window_clock_;  // read on both threads
  Uint32 wake_event_ = 0;        // set before the window reports itself open

  // Window thread.
  bool sdl_started_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowPainter> painter_;

 private:
  // The window thread: every SDL call of the program happens here. An exception on it (memory
  // running out) ends SDL and goes to the show's thread: through `opened` while the window opens,
  // else at the show's next look at the window.
  void run_window(std::promise<HostStatus>& opened);
  // Returns whether the window must be drawn again whole (the monitor look was switched).
  bool handle_key(const SDL_KeyboardEvent& event);
  void toggle_full_screen();
  void save_shown_picture();

  // Shared, under mutex_.
  std::mutex mutex_;
  TrackedPicture pending_;
  Nanos pending_since_{0};  // when it was presented, on window_clock_
  bool pending_fresh_ = false;
  std::deque<KeyPress> keys_;
  std::exception_ptr failure_;  // what ended the window thread, if anything did
  std::atomic<bool> closed_{false};
  std::atomic<Look> look_;  // F9 goes through the looks
  std::atomic<bool> stopping_{false};
  std::thread thread_;

  // Window thread.
  TrackedPicture shown_;
  // The shown picture's mode and emulated time, and when the show presented it: later redraws (blink
  // changes, the look's afterglow) are at that time plus the time since.
  BiosMode shown_mode_ = BiosMode::text80x25;
  Nanos shown_at_{0}, shown_since_{0};
};

}  // namespace outro
