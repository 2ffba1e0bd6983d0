// The window front end on X11 and Wayland: the window thread waits on SDL's X connection and an
// eventfd of its own (or in SDL's wait, woken by an SDL event); the show's thread sleeps on an
// eventfd that keys and the window's end write, beside the signals.
#include "frontends/window/window_front_end.h"

#include <SDL.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

#include "frontends/window/desktop_video.h"
#include "frontends/window/foreign_window.h"
#include "frontends/window/painter_choice.h"
#include "frontends/window/window_layout.h"
#include "frontends/window/window_showing.h"
#include "frontends/window/window_thread_front_end.h"
#include "frontends/window/x_error_lines.h"
#include "host/out_of_memory.h"
#include "host/posix/fd_waits.h"
#include "host/posix/host_signals.h"

namespace outro {

namespace {

// Address space the window's start takes beyond what is mapped (SDL, Xlib, the first surface;
// about 10 MiB on Xvfb at 1280x960), with room to spare.
constexpr std::size_t kWindowStartBytes = 16 << 20;

class WindowFrontEnd final : public WindowThreadFrontEnd {
 public:
  explicit WindowFrontEnd(const WindowOptions& options)
      : WindowThreadFrontEnd(options), window_wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~WindowFrontEnd() override {
    stop_thread();
    for (const int fd : {wake_show_, window_wake_fd_})
      if (fd >= 0) ::close(fd);
  }

  HostStatus start() {
    wake_show_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_show_ < 0 || window_wake_fd_ < 0)
      return HostError{std::string("cannot make an event descriptor: ") + std::strerror(errno)};
    HostStatus started = start_thread();
    if (!started && ending()) throw HostQuit{};  // a signal came before the window was shown
    return started;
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

 private:
  bool stop_requested() override { return signals_.take(SIGINT) || signals_.termination_requested(); }
  // Whether a signal asks the program to end; safe on either thread, as it takes nothing.
  bool ending() const { return signals_.pending(SIGINT) || signals_.termination_requested(); }

  void wake_show() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_show_, &one, sizeof one);
  }

  // SDL wakes its waiting thread by an X event sent to the window, which for a foreign one would go
  // to the program that made it: the window thread of a foreign window waits on its own descriptor.
  void wake_window() override {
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

  void enter_window_thread() override {
    HostSignals::block_in_this_thread();
    pthread_setname_np(pthread_self(), "outro-window");  // told apart in top and /proc
  }

  HostStatus start_window() override {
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

  void close_window() override {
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
  void event_loop() override {
    while (!stopping()) {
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
      if (draw_what_changed(window_lost, due)) connection_used_ |= painter_->used_event_connection();
    }
  }

  // The daemon destroyed the screensaver's window.
  bool ends_window(const SDL_Event& event) override {
    return event.type == SDL_SYSWMEVENT && destroys_foreign_window(event, foreign_id_);
  }

  const int window_wake_fd_;  // a foreign window's, or on X11 our own's: wakes the window thread
  int wake_show_ = -1;        // an eventfd: a key or the window's closing ends the show's sleep

  // Show's thread.
  HostSignals signals_;

  // Window thread.
  std::uint32_t foreign_id_ = 0;
  int foreign_fd_ = -1;          // SDL's X connection
  int x_events_fd_ = -1;         // our own window's on X11: waited on beside window_wake_fd_
  bool connection_used_ = true;  // requests went on x_events_fd_ since its events were last looked for
};

}  // namespace

HostResult<std::unique_ptr<LiveFrontEnd>> open_window_front_end(const WindowOptions& options) {
  auto front_end = std::make_unique<WindowFrontEnd>(options);
  if (HostStatus started = front_end->start(); !started) return started.error();
  return std::unique_ptr<LiveFrontEnd>(std::move(front_end));
}

}  // namespace outro
