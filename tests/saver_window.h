// A window as a screensaver daemon makes one for its program, on the test's own X connection:
// created and mapped at a size, its id handed over, resized and destroyed on the test's command,
// and what the X server shows in it read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "x_display.h"

struct _XDisplay;

namespace outro::testing {

// The whole screen of `display` as the X server shows it now (empty if it cannot be read).
RgbPicture screen_picture(const std::string& display);

class SaverWindow {
 public:
  // Connects to `display` and shows a window of the given size titled `title`; valid() says whether
  // it worked.
  SaverWindow(const std::string& display, int width, int height, const std::string& title);
  ~SaverWindow();
  SaverWindow(const SaverWindow&) = delete;
  SaverWindow& operator=(const SaverWindow&) = delete;

  bool valid() const { return window_ != 0; }
  std::uint32_t id() const { return static_cast<std::uint32_t>(window_); }

  // Resizes the window as the daemon does (the settings preview) and waits until the server has.
  void resize(int width, int height);
  // Destroys the window and waits until the server has.
  void destroy();
  // A child of the window that takes input and shows nothing (class InputOnly), made and kept on
  // the test's connection; its id.
  std::uint32_t input_only_child();

  // The window's contents as the X server holds them now.
  RgbPicture picture() const;
  // The children of the root window: the top-level windows of every client.
  std::vector<std::uint32_t> top_level_windows() const;
  // The events some client has selected on the window (XWindowAttributes::all_event_masks).
  long selected_events() const;
  // The window's title (WM_NAME) and size now.
  std::string title() const;
  std::pair<int, int> size() const;

 private:
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace outro::testing
