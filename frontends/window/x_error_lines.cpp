// Xlib's I/O error and error handlers: one line on standard error, then _exit (Xlib cannot go on,
// and the other threads must not run the program's destructors under the window's thread).
#include "frontends/window/x_error_lines.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/out_of_memory.h"

namespace outro {

namespace {

[[noreturn]] void end_with(int status) {
  std::fflush(stderr);
  ::_exit(status);
}

int on_connection_lost(Display* display) {
  if (errno == ENOMEM) {
    std::fputs("outro: out of memory\n", stderr);
    end_with(kOutOfMemoryStatus);
  }
  std::fprintf(stderr, "outro: lost the X display %s (its connection broke)\n", DisplayString(display));
  end_with(kDisplayLostStatus);
}

int on_refused_request(Display* display, XErrorEvent* error) {
  char reason[160] = {};
  XGetErrorText(display, error->error_code, reason, sizeof reason);
  std::fprintf(stderr, "outro: the X display %s refused a request of the window (%s; request %d.%d)\n",
               DisplayString(display), reason, error->request_code, error->minor_code);
  end_with(kDisplayLostStatus);
}

}  // namespace

void install_x_error_lines() {
  XSetIOErrorHandler(on_connection_lost);
  XSetErrorHandler(on_refused_request);
}

}  // namespace outro
