// The window front end on Windows, through SDL's own video driver: an SDL thread owns the window
// and waits for its events (woken by an SDL event from the show's thread); the show's thread
// sleeps on an event that keys, the window's end and the console's stop requests set.
#include "frontends/window/window_front_end.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>
// After windows.h, whose types they use.
#include <knownfolders.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "frontends/window/painter_choice.h"
#include "frontends/window/screenshot_file.h"
#include "frontends/window/window_keys.h"
#include "frontends/window/window_layout.h"
#include "frontends/window/windows/saver_window.h"
#include "host/out_of_memory.h"
#include "host/run_interrupt.h"
#include "host/show_settings.h"
#include "host/windows/event_wait.h"
#include "host/windows/interrupt_event.h"
#include "platform/monitor.h"

namespace outro {

namespace {

// How the window is used.
enum class WindowUse {
  own,            // a window of its own; with `exhibition` full screen from the start
  saver,          // the screensaver: full screen until a key, a click or a move of the mouse
  saver_preview,  // the screensaver in the settings dialog's preview window
};

// A move of the mouse by more than this (in pixels, either way) ends the screensaver: a table
// that shakes moves it by a pixel or two.
constexpr int kSaverMouseSlack = 4;
// How often the preview looks whether its parent window is still there.
constexpr Nanos kPreviewCheck = std::chrono::milliseconds(100);

// Where F12's picture may go, in the order tried: the current folder, the user's Pictures folder,
// the user's own folder (a show started from a folder the user cannot write, Program Files).
std::vector<std::filesystem::path> screenshot_places() {
  std::vector<std::filesystem::path> folders;
  std::error_code gone;
  const std::filesystem::path current = std::filesystem::current_path(gone);
  folders.push_back(gone ? std::filesystem::path(".") : current);
  for (const KNOWNFOLDERID& known : {FOLDERID_Pictures, FOLDERID_Profile}) {
    PWSTR path = nullptr;
    if (SHGetKnownFolderPath(known, 0, nullptr, &path) == S_OK) folders.emplace_back(path);
    CoTaskMemFree(path);
  }
  return folders;
}

class WindowFrontEnd final : public LiveFrontEnd {
 public:
  WindowFrontEnd(const WindowOptions& options, WindowUse use, std::uintptr_t preview_parent)
      : options_(options),
        use_(use),
        preview_parent_(reinterpret_cast<HWND>(preview_parent)),
        wake_show_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        look_(options.look.look) {}
  ~WindowFrontEnd() override {
    stop();
    if (wake_show_) CloseHandle(wake_show_);
  }

  HostStatus start() {
    if (!wake_show_) return HostError{"cannot make an event: " + std::to_string(GetLastError())};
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
    if (!started) thread_.join();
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

  // Ends early when a key comes, the window ends or the console asks the program to stop.
  void sleep_until(Nanos t) override {
    outro::sleep_until(clock_, t, {wake_show_, interrupt_event(interrupt_)});
    check_quit();
  }

  void wait_readable(int fd) override {
    outro::wait_readable(fd, {wake_show_, interrupt_event(interrupt_)}, [this] { check_quit(); });
  }

  bool wants_every_refresh() const override { return false; }
  bool blinks_still_screens() const override { return true; }
  bool holds_final_screen() const override { return true; }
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
    if (interrupt_.signal() != 0) throw HostQuit{};
  }

  // The window was closed or its parent destroyed, an end key pressed, or the screensaver's user
  // came back: the show's thread ends the program at once.
  void close() {
    closed_.store(true);
    SetEvent(wake_show_);
  }

  void wake_window() {
    SDL_Event event{};
    event.type = wake_event_;
    SDL_PushEvent(&event);
  }

  // When, on the window's clock, the picture shown must be drawn again though no frame came (a
  // blink change of a still text screen, the look's afterglow), or the preview's parent looked at.
  Nanos next_wake() const {
    Nanos due = Nanos::max();
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0) {
      if (const Nanos blink = shown_.next_blink_change(); blink != Nanos::max()) {
        due = shown_since_ + (blink - shown_at_);
      }
      if (painter_->settling()) due = std::min(due, window_clock_.now() + refresh_period(shown_mode_));
    }
    if (use_ == WindowUse::saver_preview) due = std::min(due, window_clock_.now() + kPreviewCheck);
    return due;
  }

  bool wait_for_event(Nanos due, SDL_Event& event) {
    if (due == Nanos::max()) return SDL_WaitEvent(&event) != 0;
    const Nanos left = std::max(Nanos(0), due - window_clock_.now());
    const int left_ms =
        static_cast<int>((left + std::chrono::milliseconds(1) - Nanos(1)) / std::chrono::milliseconds(1));
    return SDL_WaitEventTimeout(&event, left_ms) != 0;
  }

  void stop() {
    if (!thread_.joinable()) return;
    stopping_.store(true);
    wake_window();
    thread_.join();
  }

  // The SDL thread: every SDL call of the program happens here. An exception on it (memory running
  // out) ends SDL and goes to the show's thread.
  void run_window(std::promise<HostStatus>& opened) {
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
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window lets the screensaver come as for any still picture; the exhibition and the
    // screensaver itself keep the display awake.
    if (use_ == WindowUse::own && !options_.exhibition) SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      return HostError{std::string("no display can be opened: ") + SDL_GetError()};
    sdl_started_ = true;
    HostResult<std::unique_ptr<WindowPainter>> painter = open_window();
    if (!painter) return painter.error();
    painter_ = std::move(*painter);
    painter_->use_look(look_choice());
    if (use_ != WindowUse::saver_preview) SDL_ShowWindow(window_);
    if (options_.exhibition || use_ == WindowUse::saver) {
      SDL_ShowCursor(SDL_DISABLE);
      SDL_DisableScreenSaver();
    }
    if (use_ == WindowUse::saver) black_other_monitors();
    wake_event_ = SDL_RegisterEvents(1);
    return {};
  }

  void close_window() {
    painter_.reset();
    for (SDL_Window* black : black_windows_) SDL_DestroyWindow(black);
    black_windows_.clear();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (preview_child_ && IsWindow(preview_child_)) DestroyWindow(preview_child_);
    if (sdl_started_) SDL_Quit();
  }

  HostResult<std::unique_ptr<WindowPainter>> open_window() {
    if (use_ == WindowUse::saver_preview) return open_preview();
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, width = 0, height = 0;
    if (use_ == WindowUse::saver) {
      // The primary monitor, whole.
      SDL_Rect primary{0, 0, 1024, 768};
      SDL_GetDisplayBounds(0, &primary);
      x = primary.x;
      y = primary.y;
      width = primary.w;
      height = primary.h;
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALWAYS_ON_TOP;
    } else {
      SDL_Rect desktop{0, 0, 1024, 768};
      SDL_GetDisplayUsableBounds(0, &desktop);
      const PixelRect size = initial_window_size(desktop.w, desktop.h);
      width = size.width;
      height = size.height;
      flags |= SDL_WINDOW_RESIZABLE | (options_.exhibition ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    window_ = SDL_CreateWindow("outro", x, y, width, height, flags);
    if (!window_) return HostError{std::string("cannot open a window (") + SDL_GetError() + ")"};
    return open_window_painter(window_, options_.renderer);
  }

  // A child window of the preview's parent, its size, drawn through its surface.
  HostResult<std::unique_ptr<WindowPainter>> open_preview() {
    if (!IsWindow(preview_parent_)) return HostError{"the preview window is gone"};
    RECT area{};
    GetClientRect(preview_parent_, &area);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW type{};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = instance;
    type.lpszClassName = L"outro-preview";
    RegisterClassW(&type);
    preview_child_ =
        CreateWindowExW(0, L"outro-preview", L"outro", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0,
                        area.right - area.left, area.bottom - area.top, preview_parent_, nullptr, instance, nullptr);
    if (!preview_child_)
      return HostError{"cannot draw into the preview window (" + std::to_string(GetLastError()) + ")"};
    window_ = SDL_CreateWindowFrom(preview_child_);
    if (!window_) return HostError{std::string("cannot draw into the preview window (") + SDL_GetError() + ")"};
    return open_window_painter(window_, WindowRenderer::software);
  }

  // The monitors beside the primary one go black while the screensaver runs.
  void black_other_monitors() {
    for (int display = 1; display < SDL_GetNumVideoDisplays(); ++display) {
      SDL_Rect bounds{};
      if (SDL_GetDisplayBounds(display, &bounds) != 0) continue;
      SDL_Window* black = SDL_CreateWindow("outro", bounds.x, bounds.y, bounds.w, bounds.h,
                                           SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
      if (!black) continue;
      if (SDL_Surface* surface = SDL_GetWindowSurface(black)) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_UpdateWindowSurface(black);
      }
      black_windows_.push_back(black);
    }
  }

  void event_loop() {
    while (!stopping_.load()) {
      const Nanos due = next_wake();
      bool window_lost = false;
      SDL_Event event;
      if (wait_for_event(due, event)) {
        do window_lost |= handle(event);
        while (SDL_PollEvent(&event));
      } else if (due == Nanos::max()) {
        close();  // SDL's wait failed
        return;
      }
      if (use_ == WindowUse::saver_preview && !IsWindow(preview_parent_)) {
        close();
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
      }
    }
  }

  // Returns whether the window must be drawn again whole.
  bool handle(const SDL_Event& event) {
    if (use_ == WindowUse::saver && ends_saver(event)) {
      close();
      return false;
    }
    switch (event.type) {
      case SDL_QUIT: close(); return false;
      case SDL_WINDOWEVENT:
        return event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
      case SDL_KEYDOWN: return use_ == WindowUse::own && handle_key(event.key);
      default: return false;
    }
  }

  // A key, a click or a move of the mouse beyond the slack from where it first was.
  bool ends_saver(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEWHEEL) return true;
    if (event.type != SDL_MOUSEMOTION) return false;
    if (!mouse_origin_) {
      mouse_origin_ = SDL_Point{event.motion.x, event.motion.y};
      return false;
    }
    return std::abs(event.motion.x - mouse_origin_->x) > kSaverMouseSlack ||
           std::abs(event.motion.y - mouse_origin_->y) > kSaverMouseSlack;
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
    SetEvent(wake_show_);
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
    const HostResult<std::filesystem::path> written =
        write_screenshot(screenshot_places(), rgb.pixels(), rgb.width(), rgb.height());
    if (written) {
      std::fprintf(stderr, "outro: %s\n", readable_line("screenshot written to " + written->string()).c_str());
    } else {
      std::fprintf(stderr, "outro: %s\n", readable_line("screenshot not written: " + written.error().message).c_str());
    }
  }

  const WindowOptions options_;
  const WindowUse use_;
  const HWND preview_parent_;

  // Show's thread.
  RealTime clock_;
  RunInterrupt interrupt_;  // Ctrl+C, Ctrl+Break and the console's closing end the show

  const RealTime window_clock_;  // read on both threads

  // Shared, under mutex_.
  std::mutex mutex_;
  TrackedPicture pending_;
  Nanos pending_since_{0};  // when it was presented, on window_clock_
  bool pending_fresh_ = false;
  std::deque<KeyPress> keys_;
  std::exception_ptr failure_;  // what ended the SDL thread, if anything did
  std::atomic<bool> closed_{false};
  const HANDLE wake_show_;  // an auto-reset event: a key or the window's end ends the show's sleep
  std::atomic<Look> look_;  // F9 goes through the looks
  LookChoice look_choice() const { return {look_.load(), options_.look.monitor, options_.look.scale}; }
  std::atomic<bool> stopping_{false};
  Uint32 wake_event_ = 0;  // set before the window reports itself open

  // SDL thread.
  std::thread thread_;
  bool sdl_started_ = false;
  SDL_Window* window_ = nullptr;
  HWND preview_child_ = nullptr;
  std::vector<SDL_Window*> black_windows_;
  std::optional<SDL_Point> mouse_origin_;
  std::unique_ptr<WindowPainter> painter_;
  TrackedPicture shown_;
  BiosMode shown_mode_ = BiosMode::text80x25;
  Nanos shown_at_{0}, shown_since_{0};
};

HostResult<std::unique_ptr<LiveFrontEnd>> open_front_end(const WindowOptions& options, WindowUse use,
                                                         std::uintptr_t preview_parent = 0) {
  auto front_end = std::make_unique<WindowFrontEnd>(options, use, preview_parent);
  if (HostStatus started = front_end->start(); !started) return started.error();
  return std::unique_ptr<LiveFrontEnd>(std::move(front_end));
}

}  // namespace

HostResult<std::unique_ptr<LiveFrontEnd>> open_window_front_end(const WindowOptions& options) {
  // The screensaver of X11 has its counterpart in outro.scr.
  if (options.foreign) return HostError{"--root and --window-id are for X11; on Windows the screensaver is outro.scr"};
  return open_front_end(options, WindowUse::own);
}

HostResult<std::unique_ptr<LiveFrontEnd>> open_saver_window_front_end(const SaverWindowOptions& options) {
  WindowOptions window;
  window.look.look = options.look;
  if (options.preview_parent != 0) return open_front_end(window, WindowUse::saver_preview, options.preview_parent);
  return open_front_end(window, WindowUse::saver);
}

}  // namespace outro
