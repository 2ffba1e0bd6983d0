// The window front end's part both systems share: frames to the window thread, keys back, the
// drawing of what the window thread holds and the window keys.
#include "frontends/window/window_thread_front_end.h"

#include <system_error>

#include "frontends/window/screenshot_file.h"
#include "frontends/window/window_keys.h"
#include "host/out_of_memory.h"
#include "platform/monitor.h"

namespace outro {

WindowThreadFrontEnd::WindowThreadFrontEnd(const WindowOptions& options)
    : options_(options), look_(options.look.look) {}

void WindowThreadFrontEnd::poll_keys(Keyboard& keyboard) {
  check_quit();
  std::lock_guard lock(mutex_);
  for (const KeyPress& key : keys_) keyboard.key_pressed(key);
  keys_.clear();
}

void WindowThreadFrontEnd::present(const FinishedFrame& frame) {
  if (!frame.changed()) return;
  {
    std::lock_guard lock(mutex_);
    pending_.hold(frame);
    pending_since_ = window_clock_.now();
    pending_fresh_ = true;
  }
  wake_window();
}

ColourStage WindowThreadFrontEnd::colour_stage() const { return look_entry(look_.load()).colours; }

HostStatus WindowThreadFrontEnd::start_thread() {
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

void WindowThreadFrontEnd::stop_thread() {
  if (!thread_.joinable()) return;
  stopping_.store(true);
  wake_window();
  thread_.join();
}

void WindowThreadFrontEnd::check_quit() {
  if (closed_.load()) {
    std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    throw HostQuit{};
  }
  if (stop_requested()) throw HostQuit{};
}

void WindowThreadFrontEnd::close() {
  closed_.store(true);
  wake_show();
}

void WindowThreadFrontEnd::pass_key(const KeyPress& key) {
  {
    std::lock_guard lock(mutex_);
    keys_.push_back(key);
  }
  wake_show();
}

void WindowThreadFrontEnd::run_window(std::promise<HostStatus>& opened) {
  enter_window_thread();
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

Nanos WindowThreadFrontEnd::next_redraw() const {
  if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) return Nanos::max();
  Nanos due = Nanos::max();
  if (const Nanos blink = shown_.next_blink_change(); blink != Nanos::max()) due = shown_since_ + (blink - shown_at_);
  if (painter_->settling()) due = std::min(due, window_clock_.now() + refresh_period(shown_mode_));
  return due;
}

bool WindowThreadFrontEnd::wait_for_sdl_event(Nanos due, SDL_Event& event) const {
  if (due == Nanos::max()) return SDL_WaitEvent(&event) != 0;
  const Nanos left = std::max(Nanos(0), due - window_clock_.now());
  const int left_ms = static_cast<int>((left + std::chrono::milliseconds(1) - Nanos(1)) / std::chrono::milliseconds(1));
  return SDL_WaitEventTimeout(&event, left_ms) != 0;
}

bool WindowThreadFrontEnd::draw_what_changed(bool window_lost, Nanos due) {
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
  if (stopping_.load()) return false;
  bool draw = fresh || window_lost;
  if (!fresh) {
    // The still screen as the monitor shows it now: its blink phases then (also those that
    // changed while the window was minimised), the afterglow faded as far.
    const Nanos host = window_clock_.now();
    draw |= shown_.show_blinks_at(shown_at_ + (host - shown_since_));
    draw |= painter_->settling() && host >= due;
  }
  if (!draw) return false;
  const PictureFrame frame = shown_.frame();
  if (fresh) {
    shown_mode_ = frame.mode;
    shown_at_ = frame.at;
  }
  painter_->paint(frame, window_lost);
  return true;
}

bool WindowThreadFrontEnd::handle(const SDL_Event& event) {
  if (ends_window(event)) {
    close();
    return false;
  }
  switch (event.type) {
    case SDL_QUIT: close(); return false;
    case SDL_WINDOWEVENT:
      return event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
    case SDL_KEYDOWN: return takes_keys() && handle_key(event.key);
    default: return false;
  }
}

bool WindowThreadFrontEnd::handle_key(const SDL_KeyboardEvent& event) {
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
  if (!is_modifier_or_lock(key.scancode)) pass_key(key_press_of(key));
  return false;
}

void WindowThreadFrontEnd::toggle_full_screen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

void WindowThreadFrontEnd::save_shown_picture() {
  PictureImage rgb(kRgb24);
  rgb.update({shown_.picture()});
  save_screenshot(rgb.pixels(), rgb.width(), rgb.height());
}

}  // namespace outro
