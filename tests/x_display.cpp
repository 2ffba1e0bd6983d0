// Xvfb started with -displayfd, xwd files decoded by their header, xdotool for input, and one
// WM_DELETE_WINDOW client message through Xlib for the close button.
#include "x_display.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>

#include <sstream>
#include <thread>

#include "temp_folder.h"
#include "test_label.h"

namespace outro::testing {

namespace {

constexpr auto kToolTimeout = std::chrono::seconds(20);
// openbox reads its configuration, theme and fonts before it is ready: slow on a loaded machine.
constexpr auto kWindowManagerTimeout = std::chrono::seconds(90);

std::uint32_t big_endian_word(const std::string& bytes, std::size_t index) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[index * 4 + i]);
  return value;
}

// The value of one colour channel, scaled to 8 bits, from a pixel and the channel's mask.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const std::uint32_t max = mask >> shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

std::optional<RgbPicture> read_xwd(const std::filesystem::path& file) {
  const std::string bytes = file_bytes(file);
  constexpr std::size_t kHeaderWords = 25;
  if (bytes.size() < kHeaderWords * 4) return std::nullopt;
  const auto word = [&](std::size_t i) { return big_endian_word(bytes, i); };
  const std::uint32_t header_size = word(0), version = word(1), format = word(2);
  const int width = static_cast<int>(word(4)), height = static_cast<int>(word(5));
  const bool lsb_first = word(7) == 0;
  const std::uint32_t bits_per_pixel = word(11), bytes_per_line = word(12);
  const std::uint32_t red_mask = word(14), green_mask = word(15), blue_mask = word(16), colours = word(19);
  constexpr std::uint32_t kZPixmap = 2;
  if (version != 7 || format != kZPixmap || (bits_per_pixel != 24 && bits_per_pixel != 32)) return std::nullopt;
  const std::size_t data = header_size + std::size_t{colours} * 12;
  const std::size_t pixel_bytes = bits_per_pixel / 8;
  if (bytes.size() < data + std::size_t{bytes_per_line} * height) return std::nullopt;

  RgbPicture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  std::uint8_t* out = picture.rgb.data();
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(bytes.data() + data + std::size_t{bytes_per_line} * y);
    for (int x = 0; x < width; ++x, out += 3) {
      const std::uint8_t* p = row + x * pixel_bytes;
      std::uint32_t pixel = 0;
      for (std::size_t i = 0; i < pixel_bytes; ++i)
        pixel |= std::uint32_t{p[i]} << (8 * (lsb_first ? i : pixel_bytes - 1 - i));
      out[0] = channel(pixel, red_mask);
      out[1] = channel(pixel, green_mask);
      out[2] = channel(pixel, blue_mask);
    }
  }
  return picture;
}

XServer::XServer(int width, int height, const std::filesystem::path& scratch_folder, int depth)
    : scratch_(scratch_folder) {
  require_label(TestLabel::live);
  if (!program_installed("Xvfb")) return;
  ChildOptions options;
  options.stdout_file = scratch_ / "xvfb-display.txt";
  options.stderr_file = scratch_ / "xvfb.log";
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  // -displayfd: Xvfb picks a free display number and writes it to standard output once it is ready.
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
      options);
  const auto deadline = std::chrono::steady_clock::now() + kToolTimeout;
  while (std::chrono::steady_clock::now() < deadline && server_->running()) {
    const std::string text = file_bytes(options.stdout_file);
    if (text.find('\n') != std::string::npos) {
      display_ = ":" + text.substr(0, text.find('\n'));
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

XServer::~XServer() {
  window_manager_.reset();
  if (!server_) return;
  server_->send_signal(SIGTERM);
  server_->wait_for_exit(std::chrono::seconds(10));
}

bool XServer::run_tool(const std::vector<std::string>& argv, const std::filesystem::path& stdout_file) const {
  ChildOptions options;
  options.environment["DISPLAY"] = display_;
  options.stdout_file = stdout_file;
  return run_to_end(argv, options, kToolTimeout) == 0;
}

std::optional<std::string> XServer::window_id(const std::string& title) const {
  const std::filesystem::path out = scratch_ / "xdotool-search.txt";
  if (!run_tool({"xdotool", "search", "--name", "^" + title + "$"}, out)) return std::nullopt;
  const std::string text = file_bytes(out);
  if (text.empty()) return std::nullopt;
  return text.substr(0, text.find('\n'));
}

std::optional<RgbPicture> XServer::capture(const std::string& title) const {
  const std::filesystem::path file = scratch_ / "capture.xwd";
  if (!run_tool({"xwd", "-silent", "-name", title}, file)) return std::nullopt;
  return read_xwd(file);
}

bool XServer::xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_tool(argv, "/dev/null");
}

bool XServer::press_keys(const std::string& title, const std::vector<std::string>& keys) const {
  const auto id = window_id(title);
  if (!id) return false;
  std::vector<std::string> args = {"windowfocus", *id, "key", "--delay", "30"};
  args.insert(args.end(), keys.begin(), keys.end());
  return xdotool(args);
}

bool XServer::request_close(const std::string& title) const {
  const auto id = window_id(title);
  if (!id) return false;
  Display* connection = XOpenDisplay(display_.c_str());
  if (!connection) return false;
  const Window window = std::stoul(*id);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(connection, window, False, NoEventMask, &event) != 0;
  XSync(connection, False);
  XCloseDisplay(connection);
  return sent;
}

int XServer::top_level_window_count() const {
  Display* connection = XOpenDisplay(display_.c_str());
  if (!connection) return -1;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  const bool listed = XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count) != 0;
  if (children) XFree(children);
  XCloseDisplay(connection);
  return listed ? static_cast<int>(count) : -1;
}

bool XServer::destroy_window(const std::string& title) const {
  const auto id = window_id(title);
  if (!id) return false;
  Display* connection = XOpenDisplay(display_.c_str());
  if (!connection) return false;
  XDestroyWindow(connection, std::stoul(*id));
  XSync(connection, False);
  XCloseDisplay(connection);
  return true;
}

void XServer::kill() {
  if (!server_) return;
  server_->send_signal(SIGKILL);
  server_->wait_for_exit(kToolTimeout);
}

}  // namespace outro::testing

namespace outro::testing {

// openbox sets its EWMH check window early in its start-up, but a window mapped before it enters
// its event loop is never managed and stays unmapped (SDL then waits for it forever), so the test
// waits for the start-up command, which openbox runs once it is ready.
bool XServer::start_window_manager() {
  if (display_.empty() || !program_installed("openbox")) return false;
  const std::filesystem::path ready = scratch_ / "openbox-ready";
  ChildOptions options;
  options.environment["DISPLAY"] = display_;
  options.stderr_file = scratch_ / "openbox.log";
  window_manager_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"openbox", "--startup", "touch '" + ready.string() + "'"}, options);
  const auto deadline = std::chrono::steady_clock::now() + kWindowManagerTimeout;
  while (std::chrono::steady_clock::now() < deadline && window_manager_->running()) {
    if (std::filesystem::exists(ready)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

NeverMappingWindowManager::NeverMappingWindowManager(const std::string& display)
    : display_(XOpenDisplay(display.c_str())) {
  if (!display_) return;
  // Only one client may redirect the root window's children: this one is the window manager.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask);
  XSync(display_, False);
}

NeverMappingWindowManager::~NeverMappingWindowManager() {
  if (display_) XCloseDisplay(display_);
}

bool NeverMappingWindowManager::wait_for_map_request(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == MapRequest) return true;
    }
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    ::poll(&fd, 1, 20);
  }
  return false;
}

}  // namespace outro::testing
