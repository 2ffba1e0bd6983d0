// Tries SDL's desktop video drivers in SDL's order of preference and refuses the headless ones.
#include "frontends/window/desktop_video.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

namespace outro {

namespace {

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Whether a driver could reach a desktop here. Without XDG_RUNTIME_DIR no Wayland socket can be
// found, and asking libwayland anyway only prints a complaint.
bool worth_trying(std::string_view driver) {
  if (driver == "x11") return is_set("DISPLAY");
  if (driver == "wayland") return is_set("XDG_RUNTIME_DIR");
  return false;
}

// Drivers that "open" without any screen a person could look at.
bool shows_nothing(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

HostStatus init_with(const char* driver) {
  if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return HostError{SDL_GetError()};
  if (shows_nothing(SDL_GetCurrentVideoDriver())) {
    HostError error{std::string("the video driver ") + SDL_GetCurrentVideoDriver() + " shows nothing"};
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return error;
  }
  return {};
}

// Descriptors a desktop connection takes (the socket, SDL's and the libraries' pipes and files),
// with room to spare.
constexpr int kDesktopDescriptors = 8;

// Whether fewer than kDesktopDescriptors more files may be open: then the limit (ulimit -n), not
// the desktop, is why no connection could be made.
bool too_few_descriptors() {
  int opened[kDesktopDescriptors];
  int count = 0;
  while (count < kDesktopDescriptors && (opened[count] = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) >= 0) ++count;
  const bool refused = count < kDesktopDescriptors && (errno == EMFILE || errno == ENFILE);
  for (int i = 0; i < count; ++i) ::close(opened[i]);
  return refused;
}

// Why a desktop driver failed, in the user's terms.
std::string failure_of(std::string_view driver) {
  if (too_few_descriptors()) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    return "too few files may be open to reach a desktop (ulimit -n is " + std::to_string(files.rlim_cur) + ")";
  }
  if (driver == "x11") return std::string("the X display ") + std::getenv("DISPLAY") + " cannot be reached";
  return "no Wayland desktop is running";
}

}  // namespace

HostStatus open_desktop_video() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::string why;
  if (is_set("SDL_VIDEODRIVER")) {
    const HostStatus chosen = init_with(nullptr);  // the user's own choice of driver
    if (chosen) return chosen;
    why = chosen.error().message;
  } else {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      const std::string_view driver = SDL_GetVideoDriver(i);
      if (!worth_trying(driver)) continue;
      if (init_with(driver.data())) return {};
      why += (why.empty() ? "" : "; ") + failure_of(driver);
    }
    if (why.empty()) why = "DISPLAY is not set and no Wayland desktop was found";
  }
  SDL_Quit();
  return HostError{"no display can be opened: " + why};
}

}  // namespace outro
