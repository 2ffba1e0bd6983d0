// The daemon's window through Xlib: created, mapped, resized and destroyed with a sync after each,
// its contents read back by XGetImage.
#include "saver_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace outro::testing {

namespace {

std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

// The colours of the cells of `window`'s colormap where its visual is indexed (PseudoColor), else
// none: its pixels hold their colours.
std::vector<XColor> indexed_colours(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.visual->c_class == TrueColor ||
      attributes.visual->c_class == DirectColor)
    return {};
  std::vector<XColor> cells(static_cast<std::size_t>(attributes.visual->map_entries));
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i].pixel = i;
  XQueryColors(display, attributes.colormap, cells.data(), static_cast<int>(cells.size()));
  return cells;
}

// The contents of `window` (at `width` x `height`) as the server holds them.
RgbPicture picture_of(Display* display, Window window, int width, int height) {
  XImage* image =
      XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return RgbPicture{};
  const std::vector<XColor> cells = indexed_colours(display, window);
  RgbPicture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  std::uint8_t* out = picture.rgb.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, out += 3) {
      const unsigned long pixel = XGetPixel(image, x, y);
      if (pixel < cells.size()) {
        out[0] = static_cast<std::uint8_t>(cells[pixel].red >> 8);
        out[1] = static_cast<std::uint8_t>(cells[pixel].green >> 8);
        out[2] = static_cast<std::uint8_t>(cells[pixel].blue >> 8);
        continue;
      }
      out[0] = channel(pixel, image->red_mask);
      out[1] = channel(pixel, image->green_mask);
      out[2] = channel(pixel, image->blue_mask);
    }
  }
  XDestroyImage(image);
  return picture;
}

}  // namespace

RgbPicture screen_picture(const std::string& display) {
  Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return RgbPicture{};
  const int screen = DefaultScreen(connection);
  RgbPicture picture = picture_of(connection, RootWindow(connection, screen), DisplayWidth(connection, screen),
                                  DisplayHeight(connection, screen));
  XCloseDisplay(connection);
  return picture;
}

SaverWindow::SaverWindow(const std::string& display, int width, int height, const std::string& title) {
  display_ = XOpenDisplay(display.c_str());
  if (!display_) return;
  const Window root = DefaultRootWindow(display_);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
  attributes.event_mask = StructureNotifyMask;
  window_ = XCreateWindow(display_, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  XStoreName(display_, window_, title.c_str());
  XMapWindow(display_, window_);
  XEvent event;
  do XWindowEvent(display_, window_, StructureNotifyMask, &event);
  while (event.type != MapNotify);
}

SaverWindow::~SaverWindow() {
  if (!display_) return;
  if (window_) XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

void SaverWindow::resize(int width, int height) {
  XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XEvent event;
  do XWindowEvent(display_, window_, StructureNotifyMask, &event);
  while (event.type != ConfigureNotify || event.xconfigure.width != width || event.xconfigure.height != height);
}

std::uint32_t SaverWindow::input_only_child() {
  XSetWindowAttributes attributes{};
  const Window child = XCreateWindow(display_, window_, 0, 0, 64, 48, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
  XMapWindow(display_, child);
  XSync(display_, False);
  return static_cast<std::uint32_t>(child);
}

void SaverWindow::destroy() {
  XDestroyWindow(display_, window_);
  XSync(display_, False);
  window_ = 0;
}

RgbPicture SaverWindow::picture() const {
  const auto [width, height] = size();
  return picture_of(display_, window_, width, height);
}

std::vector<std::uint32_t> SaverWindow::top_level_windows() const {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<std::uint32_t> windows;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return windows;
  for (unsigned i = 0; i < count; ++i) windows.push_back(static_cast<std::uint32_t>(children[i]));
  if (children) XFree(children);
  return windows;
}

long SaverWindow::selected_events() const {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window_, &attributes);
  return attributes.all_event_masks;
}

std::string SaverWindow::title() const {
  char* name = nullptr;
  if (!XFetchName(display_, window_, &name) || !name) return "";
  std::string title = name;
  XFree(name);
  return title;
}

std::pair<int, int> SaverWindow::size() const {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window_, &attributes);
  return {attributes.width, attributes.height};
}

}  // namespace outro::testing
