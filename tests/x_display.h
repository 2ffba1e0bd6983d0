// A private X server (Xvfb) for tests of the window, and what a person does to a window on it:
// screenshots with xwd, keys and resizes with xdotool, and the close button's request.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

struct _XDisplay;

namespace outro::testing {

// 8-bit R, G, B per pixel, row by row from the top.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
  }
};

// Reads a ZPixmap XWD file of 24 or 32 bits per pixel (what xwd writes on a TrueColor screen).
std::optional<RgbPicture> read_xwd(const std::filesystem::path& file);

class XServer {
 public:
  // Starts Xvfb on a free display number of its own choosing, with one screen of the given size
  // and depth (8: a PseudoColor screen).
  XServer(int width, int height, const std::filesystem::path& scratch_folder, int depth = 24);
  ~XServer();

  // Empty when Xvfb is not installed or did not start.
  const std::string& display() const { return display_; }

  // The window titled `title` as xwd captures it, or nothing while there is no such window.
  std::optional<RgbPicture> capture(const std::string& title) const;
  // Runs xdotool with `args` on this display; whether it succeeded.
  bool xdotool(const std::vector<std::string>& args) const;
  // Focuses the window titled `title` and types `keys` (xdotool key names, e.g. "ctrl+Pause").
  bool press_keys(const std::string& title, const std::vector<std::string>& keys) const;
  // Asks the window titled `title` to close, as a window manager's close button does.
  bool request_close(const std::string& title) const;
  // Destroys the window titled `title` from a client of the test's own, as any client may.
  bool destroy_window(const std::string& title) const;
  // The windows of every client at the top of the screen (the root window's children), mapped or
  // not; -1 when the display cannot be reached.
  int top_level_window_count() const;
  // Ends the X server at once (SIGKILL), as a crash would; display() stays as it was.
  void kill();
  // Starts openbox on this display (for full screen, which X11 leaves to the window manager) and
  // waits until it has finished starting; false when it is not installed or did not come up.
  bool start_window_manager();

 private:
  std::optional<std::string> window_id(const std::string& title) const;
  // Runs an X tool on this display with standard output into `stdout_file`; whether it succeeded.
  bool run_tool(const std::vector<std::string>& argv, const std::filesystem::path& stdout_file) const;

  std::filesystem::path scratch_;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> window_manager_;
  std::string display_;
};

// A window manager that takes every window's map request on `display` and never maps the window.
class NeverMappingWindowManager {
 public:
  explicit NeverMappingWindowManager(const std::string& display);
  ~NeverMappingWindowManager();
  NeverMappingWindowManager(const NeverMappingWindowManager&) = delete;
  NeverMappingWindowManager& operator=(const NeverMappingWindowManager&) = delete;

  bool running() const { return display_ != nullptr; }
  // Waits until a window asks to be mapped.
  bool wait_for_map_request(std::chrono::milliseconds timeout);

 private:
  _XDisplay* display_ = nullptr;
};

}  // namespace outro::testing
