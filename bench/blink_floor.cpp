// The floor programs: a forked child that sleeps from one blink change of the emulated monitor to
// the next, and the same as an XCB client that sends a 29x39 cell (what a blink changes in a
// 1280x960 window) with one flush and nothing read.
#include "bench/blink_floor.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "host/real_time.h"
#include "platform/monitor.h"

namespace outro {

namespace {

constexpr int kCellWidth = 29, kCellHeight = 39;

[[noreturn]] void run_floor(BlinkFloorKind kind, const std::string& display) {
  xcb_connection_t* connection = nullptr;
  xcb_window_t window = 0;
  xcb_gcontext_t gc = 0;
  std::uint8_t depth = 0;
  if (kind == BlinkFloorKind::x_client) {
    connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) _exit(1);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    depth = screen->root_depth;
    window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1280, 960, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection, window);
    gc = xcb_generate_id(connection);
    const std::uint32_t no_exposures = 0;
    xcb_create_gc(connection, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
    xcb_flush(connection);
  }
  std::vector<std::uint32_t> cell(kCellWidth * kCellHeight);
  const RealTime clock;
  Nanos at = clock.now();
  for (bool on = false;; on = !on) {
    at = next_blink_change_after(at, BiosMode::text80x25);
    clock.sleep_until(at);
    if (!connection) continue;
    for (std::uint32_t& pixel : cell) pixel = on ? 0xAAAAAA : 0;
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, kCellWidth, kCellHeight, 100, 600, 0, depth,
                  static_cast<std::uint32_t>(cell.size() * 4), reinterpret_cast<const std::uint8_t*>(cell.data()));
    xcb_flush(connection);
  }
}

}  // namespace

pid_t start_blink_floor(BlinkFloorKind kind, const std::string& display) {
  const pid_t pid = fork();
  if (pid < 0) return 0;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    run_floor(kind, display);
  }
  return pid;
}

void end_blink_floor(pid_t pid) {
  if (pid == 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace outro
