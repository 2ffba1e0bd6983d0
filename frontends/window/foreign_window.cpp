// A foreign X window through SDL: the id checked with a round trip, events selected on SDL's
// connection, and an X error handler that notes the window's end instead of exiting.
#include "frontends/window/foreign_window.h"

#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace outro {

namespace {

// Xlib calls its error handler without any context of the caller's, so what it saw can only be
// kept here. Set from SDL's thread, read from it and the show's.
std::atomic<bool> x_error_seen{false};

int note_x_error(Display*, XErrorEvent*) {
  x_error_seen.store(true);
  return 0;
}

std::string hex(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(id));
  return text;
}

Display* display_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

// The window `id` (none: the root window of the display SDL uses, the same DISPLAY's default
// screen), looked at on a connection of its own: whether it exists and can show pictures. An
// InputOnly window takes input but shows nothing, and SDL's drawing into it fails as a window gone.
HostResult<std::uint32_t> drawable_window(std::optional<std::uint32_t> id) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return HostError{"the X display cannot be reached"};
  const Window window = id ? static_cast<Window>(*id) : DefaultRootWindow(display);
  XWindowAttributes attributes{};
  const bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
  XCloseDisplay(display);
  x_error_seen.store(false);  // a window that does not exist was reported here, not by SDL
  if (!exists) return HostError{"there is no window " + hex(static_cast<std::uint32_t>(window)) + " on the X display"};
  if (attributes.c_class == InputOnly) {
    return HostError{"the window " + hex(static_cast<std::uint32_t>(window)) +
                     " is an InputOnly window, which shows nothing"};
  }
  return static_cast<std::uint32_t>(window);
}

}  // namespace

HostResult<ForeignWindow> open_foreign_window(std::optional<std::uint32_t> wanted) {
  if (std::string(SDL_GetCurrentVideoDriver()) != "x11") return HostError{"a window id needs an X display"};
  const HostResult<std::uint32_t> id = drawable_window(wanted);
  if (!id) return id.error();
  SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(*id)));
  if (!window) return HostError{"SDL cannot draw into the window " + hex(*id) + ": " + SDL_GetError()};
  Display* display = display_of(window);
  if (display) XSync(display, False);  // reports a window that has gone since
  if (!display || x_error_seen.load()) {
    SDL_DestroyWindow(window);
    return HostError{"there is no window " + hex(*id) + " on the X display"};
  }
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  XSelectInput(display, static_cast<Window>(*id), StructureNotifyMask | ExposureMask);
  XSync(display, False);
  return ForeignWindow{window, *id, ConnectionNumber(display)};
}

void watch_x_errors() { XSetErrorHandler(note_x_error); }

bool destroys_foreign_window(const SDL_Event& event, std::uint32_t id) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  return x.type == DestroyNotify && x.xdestroywindow.window == id;
}

bool foreign_window_failed() { return x_error_seen.load(); }

}  // namespace outro
