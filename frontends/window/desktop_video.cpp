// Tries SDL's desktop video drivers in SDL's order of preference, refuses the headless ones and
// keeps SDL off a Wayland compositor it would crash on.
#include "frontends/window/desktop_video.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/window/wayland_globals.h"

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

// Starts SDL's video on `driver` (over SDL_VIDEODRIVER, which would win over a plain hint).
HostStatus init_with(const std::string& driver) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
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

// Why SDL must not start `driver` on this desktop (it would crash there), if anything.
std::optional<std::string> unsafe_driver(std::string_view driver) {
  if (driver == "wayland") return wayland_lacks();
  return std::nullopt;
}

// The drivers SDL_VIDEODRIVER names, in its order (SDL takes a comma-separated list).
std::vector<std::string> chosen_drivers() {
  std::vector<std::string> drivers;
  std::string_view list = std::getenv("SDL_VIDEODRIVER");
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (comma != 0) drivers.emplace_back(list.substr(0, comma));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return drivers;
}

}  // namespace

HostStatus open_desktop_video() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Without a session bus, SDL's D-Bus calls (the screensaver, input methods) would have libdbus
  // autolaunch one on the X display: a dbus-daemon and a helper window that outlive the program.
  // An address that is no bus keeps SDL off D-Bus instead; the program starts no other process.
  if (!is_set("DBUS_SESSION_BUS_ADDRESS")) ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  std::string why;
  const auto add = [&why](const std::string& reason) { why += (why.empty() ? "" : "; ") + reason; };
  if (is_set("SDL_VIDEODRIVER")) {
    // The user's own choice of drivers. Where SDL would crash on the Wayland compositor, X11
    // (XWayland, or any X server) takes over if DISPLAY is set.
    const std::vector<std::string> drivers = chosen_drivers();
    bool unsafe_wayland = false;
    for (const std::string& driver : drivers) {
      if (const std::optional<std::string> unsafe = unsafe_driver(driver)) {
        unsafe_wayland = true;
        add(*unsafe);
        continue;
      }
      const HostStatus chosen = init_with(driver);
      if (chosen) return chosen;
      add(chosen.error().message);
    }
    if (unsafe_wayland && is_set("DISPLAY") && std::find(drivers.begin(), drivers.end(), "x11") == drivers.end()) {
      if (init_with("x11")) return {};
      add(failure_of("x11"));
    }
  } else {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      const std::string driver = SDL_GetVideoDriver(i);
      if (!worth_trying(driver)) continue;
      if (const std::optional<std::string> unsafe = unsafe_driver(driver)) {
        add(*unsafe);
        continue;
      }
      if (init_with(driver)) return {};
      add(failure_of(driver));
    }
    if (why.empty()) why = "DISPLAY is not set and no Wayland desktop was found";
  }
  SDL_Quit();
  return HostError{"no display can be opened: " + why};
}

}  // namespace outro
