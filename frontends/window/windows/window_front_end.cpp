// The window front end on Windows, through SDL's own video driver: the window thread waits in
// SDL's wait (woken by an SDL event from the show's thread); the show's thread sleeps on an event
// that keys, the window's end and the console's stop requests set. Also the screensaver's windows.
#include "frontends/window/window_front_end.h"

#include <SDL.h>
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "frontends/window/painter_choice.h"
#include "frontends/window/window_layout.h"
#include "frontends/window/window_thread_front_end.h"
#include "frontends/window/windows/saver_window.h"
#include "host/run_interrupt.h"
#include "host/windows/event_wait.h"
#include "host/windows/interrupt_event.h"
#include "platform/keyboard.h"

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

class WindowFrontEnd final : public WindowThreadFrontEnd {
 public:
  WindowFrontEnd(const WindowOptions& options, WindowUse use, std::uintptr_t preview_parent)
      : WindowThreadFrontEnd(options),
        use_(use),
        preview_parent_(reinterpret_cast<HWND>(preview_parent)),
        wake_show_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~WindowFrontEnd() override {
    stop_thread();
    if (wake_show_) CloseHandle(wake_show_);
  }

  HostStatus start() {
    if (!wake_show_) return HostError{"cannot make an event: " + std::to_string(GetLastError())};
    return start_thread();
  }

  // Ends early when a key comes, the window ends or the console asks the program to stop.
  void sleep_until(Nanos t) override {
    outro::sleep_until(clock_, t, {wake_show_, interrupt_event(interrupt_)});
    check_quit();
  }

  void wait_readable(int fd) override {
    outro::wait_readable(fd, {wake_show_, interrupt_event(interrupt_)}, [this] { check_quit(); });
  }

 private:
  bool stop_requested() override { return interrupt_.signal() != 0; }
  void wake_show() override { SetEvent(wake_show_); }

  void wake_window() override {
    SDL_Event event{};
    event.type = wake_event_;
    SDL_PushEvent(&event);
  }

  HostStatus start_window() override {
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
    if (takes_keys()) SDL_SetWindowsMessageHook(&WindowFrontEnd::on_message, this);
    wake_event_ = SDL_RegisterEvents(1);
    return {};
  }

  void close_window() override {
    SDL_SetWindowsMessageHook(nullptr, nullptr);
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

  void event_loop() override {
    while (!stopping()) {
      Nanos due = next_redraw();
      if (use_ == WindowUse::saver_preview) due = std::min(due, window_clock_.now() + kPreviewCheck);
      bool window_lost = false;
      SDL_Event event;
      if (wait_for_sdl_event(due, event)) {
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
      draw_what_changed(window_lost, due);
    }
  }

  bool ends_window(const SDL_Event& event) override { return use_ == WindowUse::saver && ends_saver(event); }
  bool takes_keys() const override { return use_ == WindowUse::own; }

  // A key, a click or a move of the mouse beyond the slack from where it first was, on the desktop: a
  // move is reported in the coordinates of the monitor's window it is over. Where it first was is
  // the first move's place (a window that appears under the pointer is told of one): Wine's
  // pointer position is not yet known when the screensaver begins.
  bool ends_saver(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEWHEEL) return true;
    if (event.type != SDL_MOUSEMOTION) return false;
    SDL_Point at{event.motion.x, event.motion.y};
    if (SDL_Window* over = SDL_GetWindowFromID(event.motion.windowID)) {
      SDL_Point corner{};
      SDL_GetWindowPosition(over, &corner.x, &corner.y);
      at.x += corner.x;
      at.y += corner.y;
    }
    if (!mouse_origin_) {
      mouse_origin_ = at;
      return false;
    }
    return std::abs(at.x - mouse_origin_->x) > kSaverMouseSlack || std::abs(at.y - mouse_origin_->y) > kSaverMouseSlack;
  }

  // Windows calls Ctrl+Break VK_CANCEL, and SDL names a key by its scan code: on Windows Scroll
  // Lock's (the break key of window_keys.h, the same 46h as the PC's), under Wine Pause's 45h, which
  // SDL takes for Num Lock. Such a Ctrl+Break goes to the show from its window message, seen here
  // on the window thread before SDL turns it into a key event.
  static void SDLCALL on_message(void* self, void*, unsigned int message, Uint64 key, Sint64 details) {
    const bool key_down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (!key_down || key != VK_CANCEL || ((details >> 16) & 0xFF) == kScanScrollLockBreak) return;
    KeyPress press;
    press.scan_code = kScanScrollLockBreak;
    press.ctrl = true;
    static_cast<WindowFrontEnd*>(self)->pass_key(press);
  }

  const WindowUse use_;
  const HWND preview_parent_;
  const HANDLE wake_show_;  // an auto-reset event: a key or the window's end ends the show's sleep

  // Show's thread.
  RunInterrupt interrupt_;  // Ctrl+C, Ctrl+Break and the console's closing end the show

  // Window thread.
  HWND preview_child_ = nullptr;
  std::vector<SDL_Window*> black_windows_;
  std::optional<SDL_Point> mouse_origin_;  // the screensaver's, on the desktop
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
