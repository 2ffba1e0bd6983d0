// The window front end: an SDL thread owns the window and presents on the host's refresh; the
// show's thread hands it finished frames and takes its keys.
#include "frontends/window/window_front_end.h"

#include <SDL.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "frontends/window/desktop_video.h"
#include "frontends/window/foreign_window.h"
#include "frontends/window/painter_choice.h"
#include "frontends/window/screenshot_file.h"
#include "frontends/window/window_keys.h"
#include "frontends/window/window_layout.h"
#include "frontends/window/window_showing.h"
#include "frontends/window/x_error_lines.h"
#include "host/out_of_memory.h"
#include "host/posix/fd_waits.h"
#include "host/posix/host_signals.h"
#include "platform/monitor.h"

namespace outro {

namespace {

// Address space the window's start takes beyond what is mapped (SDL, Xlib, the first surface;
// about 10 MiB on Xvfb at 1280x960), with room to spare.
constexpr std::size_t kWindowStartBytes = 16 << 20;

class WindowFrontEnd final : public LiveFrontEnd {
 public:
  explicit WindowFrontEnd(const WindowOptions& options)
      : options_(options), window_wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), look_(options.look.look) {}
  ~WindowFrontEnd() override {
    stop();
    for (const int fd : {wake_show_, window_wake_fd_})
      if (fd >= 0) ::close(fd);
  }

  HostStatus start() {
    wake_show_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_show_ < 0 || window_wake_fd_ < 0)
      return HostError{std::string("cannot make an event descriptor: ") + std::strerror(errno)};
    std::promise<HostStatus> opened;
    std::future<HostStatus> result = opened.get_future();
    try {
      thread_ = std::thread([this, &opened] { run_window(opened); });
    } catch (const std::system_error& refused) {
      throw_thread_start_failure(refused.code().value());
    }
    HostStatus started;
    try {
      started = result.get();
    } catch (...) {
      thread_.join();
      throw;
    }
    if (!started) {
      thread_.join();
      if (ending()) throw HostQuit{};  // a signal came before the window was shown
    }
    return started;
  }

  Nanos now() override { return clock_.now(); }

  void poll_keys(Keyboard& keyboard) override {
    check_quit();
    std::lock_guard lock(mutex_);
    for (const KeyPress& key : keys_) keyboard.key_pressed(key);
    keys_.clear();
  }

  // An unchanged frame is dropped: the window thread fades the look's afterglow and blinks a still
  // screen on its own.
  void present(const FinishedFrame& frame) override {
    if (!frame.changed()) return;
    {
      std::lock_guard lock(mutex_);
      pending_.hold(frame);
      pending_since_ = window_clock_.now();
      pending_fresh_ = true;
    }
    wake_window();
  }

  // Ends early when a signal arrives or the window thread reports the window closed.
  void sleep_until(Nanos t) override {
    if (outro::sleep_until(clock_, t, wake_show_)) {
      std::uint64_t wakes = 0;
      [[maybe_unused]] const ssize_t taken = ::read(wake_show_, &wakes, sizeof wakes);  // empties it
    }
    check_quit();
  }

  void wait_readable(int fd) override {
    outro::wait_readable(fd, signals_.wake(), [this] { check_quit(); });
  }

  // Unchanged frames are dropped, the window thread shows a still screen's blink changes and the
  // afterglow's fading itself, and it follows resizes.
  bool wants_every_refresh() const override { return false; }
  bool blinks_still_screens() const override { return true; }
  bool holds_final_screen() const override { return true; }
  // Keys and the window's closing end the show's sleep at once (signals end it anyway).
  bool wakes_for_keys() const override { return true; }
  ColourStage colour_stage() const override { return look_entry(look_.load()).colours; }
  void finish(const FinishedFrame&) override {}

 private:
  void check_quit() {
    if (closed_.load()) {
      std::lock_guard lock(mutex_);
      if (failure_) std::rethrow_exception(failure_);
      throw HostQuit{};
    }
    if (signals_.take(SIGINT) || signals_.termination_requested()) throw HostQuit{};
  }
  // Whether a signal asks the program to end; safe on either thread, as it takes nothing.
  bool ending() const { return signals_.pending(SIGINT) || signals_.termination_requested(); }

  void wake_show() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_show_, &one, sizeof one);
  }

  // The window was closed or destroyed, or the exhibition's end key pressed: the show's thread ends
  // the program at once.
  void close() {
    closed_.store(true);
    wake_show();
  }

  // SDL wakes its waiting thread by an X event sent to the window, which for a foreign one would go
  // to the program that made it: the window thread of a foreign window waits on its own descriptor.
  void wake_window() {
    if (options_.foreign || x_events_fd_ >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(window_wake_fd_, &one, sizeof one);
      return;
    }
    SDL_Event event{};
    event.type = wake_event_;
    SDL_PushEvent(&event);
  }

  // Until an X event comes, the show's thread wakes the window thread, `due` comes, or 50 ms have
  // passed: X errors can arrive on a connection that nothing reads (SDL's second one, for requests)
  // and are looked for that often.
  void wait_for_foreign_events(Nanos due) {
    constexpr Nanos kForeignCheck = std::chrono::milliseconds(50);
    pollfd fds[2] = {{foreign_fd_, POLLIN, 0}, {window_wake_fd_, POLLIN, 0}};
    if (poll_until(window_clock_, std::min(due, window_clock_.now() + kForeignCheck), fds) > 0 &&
        (fds[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t taken = ::read(window_wake_fd_, &count, sizeof count);
    }
  }

  // Until an X event comes, the show's thread wakes the window thread or `due` comes: a poll on SDL's
  // connection beside the eventfd, where SDL's own wait would be woken by a message sent through the
  // X server. Events already read from the connection (while a picture was sent) are taken first.
  // SDL's look at the connection costs several reads, so it is made only when events are there
  // (looked for only when the connection was used since the last look), or always for the
  // exhibition, where it also keeps the display awake.
  void wait_for_x_events(Nanos due) {
    if (options_.exhibition || (connection_used_ && x_events_waiting(window_))) SDL_PumpEvents();
    connection_used_ = false;
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    pollfd fds[2] = {{x_events_fd_, POLLIN, 0}, {window_wake_fd_, POLLIN, 0}};
    if (poll_until(window_clock_, due, fds) <= 0) return;
    if ((fds[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t taken = ::read(window_wake_fd_, &count, sizeof count);
    }
    if (fds[0].revents != 0) SDL_PumpEvents();  // woken by the show's thread alone: nothing came from X
  }

  // Until an SDL event comes (then in `event`, returning true) or `due` does.
  bool wait_for_sdl_event(Nanos due, SDL_Event& event) {
    if (due == Nanos::max()) return SDL_WaitEvent(&event) != 0;
    const Nanos left = std::max(Nanos(0), due - window_clock_.now());
    const int left_ms =
        static_cast<int>((left + std::chrono::milliseconds(1) - Nanos(1)) / std::chrono::milliseconds(1));
    return SDL_WaitEventTimeout(&event, left_ms) != 0;
  }

  // When, on the window's clock, the picture shown must be drawn again though no frame came: at the
  // next blink change of a still text screen (the show's thread sleeps through a wait), or while the
  // monitor look's afterglow still fades, at the next refresh; else never (Nanos::max()), as while
  // the window is minimised or hidden: it is drawn whole when it shows again.
  Nanos next_redraw() const {
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) return Nanos::max();
    Nanos due = Nanos::max();
    if (const Nanos blink = shown_.next_blink_change(); blink != Nanos::max()) due = shown_since_ + (blink - shown_at_);
    if (painter_->settling()) due = std::min(due, window_clock_.now() + refresh_period(shown_mode_));
    return due;
  }

  void stop() {
    if (!thread_.joinable()) return;
    stopping_.store(true);
    wake_window();
    thread_.join();
  }

  // The SDL thread: every SDL call of the program happens here.
  // An exception on this thread (memory running out) ends SDL and goes to the show's thread:
  // through `opened` while the window opens, else at the show's next look at the window.
  void run_window(std::promise<HostStatus>& opened) {
    HostSignals::block_in_this_thread();
    pthread_setname_np(pthread_self(), "outro-window");  // told apart in top and /proc
    bool started = false;
    try {
      HostStatus status = start_window();
      started = static_cast<bool>(status);
      opened.set_value(std::move(status));
      if (started) event_loop();
    } catch (...) {
      if (started) {
        std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
      } else {
        opened.set_exception(std::current_exception());
      }
      closed_.store(true);
    }
    close_window();
  }

  HostStatus start_window() {
    // Xlib does not survive memory running out while it starts: too little room ends the program
    // with "out of memory" before it begins.
    if (!address_space_left(kWindowStartBytes)) throw std::bad_alloc();
    install_x_error_lines();
    // By default SDL holds the screensaver off (over D-Bus, and every 30 s through X). The window
    // lets it come as for any still picture, so that a final screen left up all night lets the
    // display rest; in a screensaver's window the daemon that made it decides. Only the exhibition
    // keeps the display awake (below).
    if (options_.foreign || !options_.exhibition) SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A screensaver's window: its failed requests mean the daemon has destroyed it, which ends the
    // show quietly.
    if (options_.foreign) watch_x_errors();
    if (HostStatus video = open_desktop_video(); !video) return video;  // SDL ended by it
    sdl_started_ = true;
    HostResult<std::unique_ptr<WindowPainter>> painter = open_window();
    if (!painter) return painter.error();
    painter_ = std::move(*painter);
    painter_->use_look(look_choice());
    if (!options_.foreign && !show_window(window_, signals_.wake(), [this] { return ending(); })) {
      return HostError{"the window was never shown"};
    }
    if (options_.exhibition) {
      SDL_ShowCursor(SDL_DISABLE);
      SDL_DisableScreenSaver();
    }
    wake_event_ = SDL_RegisterEvents(1);
    if (!options_.foreign) x_events_fd_ = x_events_fd(window_);
    return {};
  }

  void close_window() {
    painter_.reset();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdl_started_) SDL_Quit();
  }

  // The window of our own (hidden until the way to the screen is chosen, which may make it again for
  // OpenGL), or SDL's window on the foreign one; and its painter.
  HostResult<std::unique_ptr<WindowPainter>> open_window() {
    if (options_.foreign) {
      if (options_.renderer == WindowRenderer::gpu) SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
      HostResult<ForeignWindow> foreign = open_foreign_window(options_.window_id);
      if (!foreign) return foreign.error();
      window_ = foreign->window;
      foreign_id_ = foreign->id;
      foreign_fd_ = foreign->connection_fd;
      return open_window_painter(
          window_, options_.renderer == WindowRenderer::gpu ? WindowRenderer::gpu : WindowRenderer::software);
    }
    SDL_Rect desktop{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &desktop);
    const PixelRect size = initial_window_size(desktop.w, desktop.h);
    const Uint32 full_screen = options_.exhibition ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    window_ = SDL_CreateWindow("outro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN | full_screen);
    if (!window_) return HostError{std::string("cannot open a window (") + SDL_GetError() + ")"};
    return open_window_painter(window_, options_.renderer);
  }

  // Draws when a new picture came, the host lost the window's contents, or the picture shown changes
  // by itself (blink, afterglow).
  void event_loop() {
    while (!stopping_.load()) {
      const Nanos due = next_redraw();
      bool window_lost = false;
      SDL_Event event;
      if (options_.foreign) {
        wait_for_foreign_events(due);
        if (foreign_window_failed()) {
          close();
          return;
        }
        while (SDL_PollEvent(&event)) window_lost |= handle(event);
      } else if (x_events_fd_ >= 0) {
        wait_for_x_events(due);
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
          window_lost |= handle(event);
          connection_used_ = true;  // what an event does may talk to the display
        }
      } else if (wait_for_sdl_event(due, event)) {
        do window_lost |= handle(event);
        while (SDL_PollEvent(&event));
      } else if (due == Nanos::max()) {
        close();  // SDL's wait failed
        return;
      }
      bool fresh = false;
      {
        std::lock_guard lock(mutex_);
        if (pending_fresh_) {
          shown_.take(pending_);
          shown_since_ = pending_since_;
          pending_fresh_ = false;
          fresh = true;
        }
      }
      if (stopping_.load()) continue;
      bool draw = fresh || window_lost;
      if (!fresh) {
        // The still screen as the monitor shows it now: its blink phases then (also those that
        // changed while the window was minimised), the afterglow faded as far.
        const Nanos host = window_clock_.now();
        draw |= shown_.show_blinks_at(shown_at_ + (host - shown_since_));
        draw |= painter_->settling() && host >= due;
      }
      if (draw) {
        const PictureFrame frame = shown_.frame();
        if (fresh) {
          shown_mode_ = frame.mode;
          shown_at_ = frame.at;
        }
        painter_->paint(frame, window_lost);
        connection_used_ |= painter_->used_event_connection();
      }
    }
  }

  // Returns whether the window must be drawn again whole.
  bool handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT: close(); return false;
      case SDL_SYSWMEVENT:
        if (destroys_foreign_window(event, foreign_id_)) close();
        return false;
      case SDL_WINDOWEVENT: return event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
      case SDL_KEYDOWN: return handle_key(event.key);
      default: return false;
    }
  }

  // Returns whether the window must be drawn again whole (the monitor look was switched).
  bool handle_key(const SDL_KeyboardEvent& event) {
    const SDL_Keysym& key = event.keysym;
    const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
    if (options_.exhibition && key.scancode == SDL_SCANCODE_F10) {
      close();
      return false;
    }
    if (key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT))) {
      if (!event.repeat) toggle_full_screen();
      return false;
    }
    if (key.scancode == SDL_SCANCODE_F12 || key.scancode == SDL_SCANCODE_PRINTSCREEN) {
      if (!event.repeat && shown_.picture().width > 0) save_shown_picture();
      return false;
    }
    if (key.scancode == SDL_SCANCODE_F9) {
      if (event.repeat) return false;
      look_.store(next_look(look_.load()));
      painter_->use_look(look_choice());
      return true;
    }
    if (is_modifier_or_lock(key.scancode)) return false;
    {
      std::lock_guard lock(mutex_);
      keys_.push_back(key_press_of(key));
    }
    wake_show();
    return false;
  }

  void toggle_full_screen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  }

  void save_shown_picture() {
    PictureImage rgb(kRgb24);
    rgb.update({shown_.picture()});
    save_screenshot(rgb.pixels(), rgb.width(), rgb.height());
  }

  const WindowOptions options_;
  const int window_wake_fd_;  // a foreign window's, or on X11 our own's: wakes the window thread

  // Show's thread.
  RealTime clock_;
  HostSignals signals_;

  const RealTime window_clock_;  // read on both threads

  // Shared, under mutex_.
  std::mutex mutex_;
  TrackedPicture pending_;
  Nanos pending_since_{0};  // when it was presented, on window_clock_
  bool pending_fresh_ = false;
  std::deque<KeyPress> keys_;
  std::exception_ptr failure_;  // what ended the SDL thread, if anything did
  std::atomic<bool> closed_{false};
  int wake_show_ = -1;  // an eventfd: a key or the window's closing ends the show's sleep
  // The look now: F9 goes through the looks.
  std::atomic<Look> look_;
  LookChoice look_choice() const { return {look_.load(), options_.look.monitor, options_.look.scale}; }
  std::atomic<bool> stopping_{false};
  Uint32 wake_event_ = 0;  // set before the window reports itself open

  // SDL thread.
  std::thread thread_;
  bool sdl_started_ = false;
  SDL_Window* window_ = nullptr;
  std::uint32_t foreign_id_ = 0;
  int foreign_fd_ = -1;          // SDL's X connection
  int x_events_fd_ = -1;         // our own window's on X11: waited on beside window_wake_fd_
  bool connection_used_ = true;  // requests went on x_events_fd_ since its events were last looked for
  std::unique_ptr<WindowPainter> painter_;
  TrackedPicture shown_;
  // The shown picture's mode and emulated time, and when the show presented it: later redraws (blink
  // changes, the look's afterglow) are at that time plus the time since.
  BiosMode shown_mode_ = BiosMode::text80x25;
  Nanos shown_at_{0}, shown_since_{0};
};

}  // namespace

HostResult<std::unique_ptr<LiveFrontEnd>> open_window_front_end(const WindowOptions& options) {
  auto front_end = std::make_unique<WindowFrontEnd>(options);
  if (HostStatus started = front_end->start(); !started) return started.error();
  return std::unique_ptr<LiveFrontEnd>(std::move(front_end));
}

}  // namespace outro
