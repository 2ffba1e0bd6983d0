// The window mapped on X11 with XMapRaised, its MapNotify awaited by poll on the connection and the
// signals' wake-up; SDL_ShowWindow then finds it mapped and only takes note.
#include "frontends/window/window_showing.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace outro {

namespace {

Bool is_map_notify(Display*, XEvent* event, XPointer window) {
  return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}

// Maps the X11 window and waits until the server reports it mapped; false if `ending` said to stop.
bool map_x11_window(Display* display, Window window, const SignalWake& wake, const std::function<bool()>& ending) {
  XMapRaised(display, window);
  XFlush(display);
  for (;;) {
    wake.drain();
    if (ending()) return false;
    // Reads what the server has sent so far without blocking; the event is taken, as SDL's wait does.
    XEvent event;
    if (XCheckIfEvent(display, &event, is_map_notify, reinterpret_cast<XPointer>(&window))) return true;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake.fd(), POLLIN, 0}};
    ::poll(fds, wake.fd() >= 0 ? 2 : 1, -1);
  }
}

}  // namespace

bool show_window(SDL_Window* window, const SignalWake& wake, const std::function<bool()>& ending) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
      !map_x11_window(info.info.x11.display, info.info.x11.window, wake, ending)) {
    return false;
  }
  SDL_ShowWindow(window);
  return true;
}

int x_events_fd(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  return ConnectionNumber(info.info.x11.display);
}

bool x_events_waiting(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
         XEventsQueued(info.info.x11.display, QueuedAfterReading) > 0;
}

}  // namespace outro
