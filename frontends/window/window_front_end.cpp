// The window front end: an SDL thread owns the window and presents on the host's refresh; the
// show's thread hands it finished frames and takes its keys.
#include "frontends/window/window_front_end.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "frontends/host_signals.h"
#include "frontends/real_time.h"
#include "frontends/screen_change.h"
#include "frontends/window/desktop_video.h"
#include "frontends/window/screenshot_file.h"
#include "frontends/window/window_layout.h"

namespace outro {

namespace {

// A frame at the mode's native size, as RGBA bytes.
struct Frame {
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
};

bool is_modifier_or_lock(SDL_Scancode code) {
  return (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) || code == SDL_SCANCODE_CAPSLOCK ||
         code == SDL_SCANCODE_NUMLOCKCLEAR;
}

// Pause/Break and Scroll Lock both send scan code 46h while Ctrl is held.
bool is_break_key(const SDL_Keysym& key) {
  return key.scancode == SDL_SCANCODE_PAUSE || key.scancode == SDL_SCANCODE_SCROLLLOCK || key.sym == SDLK_PAUSE;
}

KeyPress key_press_of(const SDL_Keysym& key) {
  KeyPress press;
  press.scan_code = is_break_key(key) ? kScanScrollLockBreak : 0;
  press.ascii = key.sym > 0 && key.sym < 128 ? static_cast<std::uint8_t>(key.sym) : 0;
  press.ctrl = (key.mod & KMOD_CTRL) != 0;
  press.shift = (key.mod & KMOD_SHIFT) != 0;
  press.alt = (key.mod & KMOD_ALT) != 0;
  return press;
}

class WindowFrontEnd final : public LiveFrontEnd {
 public:
  ~WindowFrontEnd() override { stop(); }

  std::string start() {
    std::promise<std::string> opened;
    std::future<std::string> result = opened.get_future();
    thread_ = std::thread([this, &opened] { run_window(opened); });
    std::string error = result.get();
    if (!error.empty()) thread_.join();
    return error;
  }

  Nanos now() override { return clock_.now(); }

  void poll_keys(Keyboard& keyboard) override {
    check_quit();
    std::lock_guard lock(mutex_);
    for (const KeyPress& key : keys_) keyboard.key_pressed(key);
    keys_.clear();
  }

  void present(const Vga& vga) override {
    const RenderPhase phase = blink_phase_at(now(), vga.mode());
    if (!tracker_.changed(vga, phase)) return;
    render_indexed(vga, indexed_, phase);
    {
      std::lock_guard lock(mutex_);
      pending_.rgba.resize(indexed_.pixels.size() * 4);
      expand_to_rgba(indexed_, pending_.rgba);
      pending_.width = indexed_.width;
      pending_.height = indexed_.height;
      pending_fresh_ = true;
    }
    wake_window();
  }

  void sleep_until(Nanos t) override {
    clock_.sleep_until(t);
    check_quit();
  }

  bool holds_final_screen() const override { return true; }
  void finish(const Vga&) override {}

 private:
  void check_quit() {
    if (closed_.load() || signals_.take(SIGINT) || signals_.termination_requested()) throw HostQuit{};
  }

  void wake_window() {
    SDL_Event event{};
    event.type = wake_event_;
    SDL_PushEvent(&event);
  }

  void stop() {
    if (!thread_.joinable()) return;
    stopping_.store(true);
    wake_window();
    thread_.join();
  }

  // The SDL thread: every SDL call of the program happens here.
  void run_window(std::promise<std::string>& opened) {
    HostSignals::block_in_this_thread();
    if (std::string error = open_desktop_video(); !error.empty()) {
      opened.set_value(error);
      return;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_Rect desktop{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &desktop);
    const PixelRect size = initial_window_size(desktop.w, desktop.h);
    window_ = SDL_CreateWindow("outro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
      const std::string error = std::string("cannot open a window (") + SDL_GetError() + ")";
      if (window_) SDL_DestroyWindow(window_);
      SDL_Quit();
      opened.set_value(error);
      return;
    }
    wake_event_ = SDL_RegisterEvents(1);
    opened.set_value("");
    event_loop();
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  void event_loop() {
    bool dirty = false;
    while (!stopping_.load()) {
      SDL_Event event;
      if (!SDL_WaitEvent(&event)) {
        closed_.store(true);
        return;
      }
      do dirty |= handle(event);
      while (SDL_PollEvent(&event));
      {
        std::lock_guard lock(mutex_);
        if (pending_fresh_) {
          shown_.rgba.swap(pending_.rgba);
          shown_.width = pending_.width;
          shown_.height = pending_.height;
          pending_fresh_ = false;
          texture_stale_ = dirty = true;
        }
      }
      if (dirty && !stopping_.load()) draw();
      dirty = false;
    }
  }

  // Returns whether the window must be drawn again.
  bool handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT: closed_.store(true); return false;
      case SDL_WINDOWEVENT: return event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
      case SDL_KEYDOWN: handle_key(event.key); return false;
      default: return false;
    }
  }

  void handle_key(const SDL_KeyboardEvent& event) {
    const SDL_Keysym& key = event.keysym;
    const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
    if (key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT))) {
      if (!event.repeat) toggle_full_screen();
      return;
    }
    if (key.scancode == SDL_SCANCODE_F12 || key.scancode == SDL_SCANCODE_PRINTSCREEN) {
      if (!event.repeat && shown_.width > 0) save_screenshot(shown_.rgba, shown_.width, shown_.height);
      return;
    }
    if (is_modifier_or_lock(key.scancode)) return;
    std::lock_guard lock(mutex_);
    keys_.push_back(key_press_of(key));
  }

  void toggle_full_screen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  }

  void draw() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (shown_.width > 0) {
      if (texture_stale_) upload();
      int width = 0, height = 0;
      SDL_GetRendererOutputSize(renderer_, &width, &height);
      const PixelRect place = picture_rect(width, height);
      const SDL_Rect target{place.x, place.y, place.width, place.height};
      SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);  // waits for the host's refresh when vsync is available
  }

  void upload() {
    if (texture_width_ != shown_.width || texture_height_ != shown_.height) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, shown_.width,
                                   shown_.height);
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      texture_width_ = shown_.width;
      texture_height_ = shown_.height;
    }
    SDL_UpdateTexture(texture_, nullptr, shown_.rgba.data(), shown_.width * 4);
    texture_stale_ = false;
  }

  // Show's thread.
  RealTime clock_;
  HostSignals signals_;
  ScreenTracker tracker_;
  IndexedFrame indexed_;

  // Shared, under mutex_.
  std::mutex mutex_;
  Frame pending_;
  bool pending_fresh_ = false;
  std::deque<KeyPress> keys_;
  std::atomic<bool> closed_{false};
  std::atomic<bool> stopping_{false};
  Uint32 wake_event_ = 0;  // set before the window reports itself open

  // SDL thread.
  std::thread thread_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  bool texture_stale_ = false;
  Frame shown_;
};

}  // namespace

std::unique_ptr<LiveFrontEnd> open_window_front_end(std::string& error) {
  auto front_end = std::make_unique<WindowFrontEnd>();
  error = front_end->start();
  if (!error.empty()) return nullptr;
  return front_end;
}

}  // namespace outro
