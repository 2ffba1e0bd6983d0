// draw_line of the display services: rounding, single-precision clipping and the raster.
#include "services/display.h"
#include "services/line_clip.h"
#include "services/numeric.h"

namespace outro {

namespace {

constexpr float kLeft = 0, kRight = 639, kTop = 0, kBottom = 479;

int outcode(float x, float y) {
  return (x < kLeft ? 1 : 0) | (x > kRight ? 2 : 0) | (y < kTop ? 4 : 0) | (y > kBottom ? 8 : 0);
}

bool inside(int x, int y) { return x >= 0 && x <= 639 && y >= 0 && y <= 479; }

int round_single(float v) { return static_cast<int>(std::nearbyint(v)); }

// A coordinate as to_int16 converts it. Singles within the 16-bit range take one conversion to
// nearest, ties to even; the rest (and NaN) go through to_int16's checks and errors.
std::int16_t coordinate(float v, ErrorSite site) {
  if (v >= -32768.5f && v < 32767.5f) return static_cast<std::int16_t>(std::lrint(v));
  return to_int16(v, site);
}

}  // namespace

bool clip_to_screen(PixelLine& line, ErrorSite site) {
  if (inside(line.x1, line.y1) && inside(line.x2, line.y2)) return true;
  float x1 = static_cast<float>(line.x1), y1 = static_cast<float>(line.y1);
  float x2 = static_cast<float>(line.x2), y2 = static_cast<float>(line.y2);
  const bool vertical = x1 == x2;
  float m = 0, b = 0;
  if (!vertical) {
    m = to_single(divide(static_cast<Extended>(y2) - y1, static_cast<Extended>(x2) - x1, site), site);
    b = to_single(static_cast<Extended>(y1) - static_cast<Extended>(x1) * m, site);
  }
  // Each move puts one coordinate on a bound; a few moves settle any line. The cap only guards
  // against rounding that would keep an endpoint hopping across a corner.
  for (int moves = 0; moves < 8; ++moves) {
    const int code1 = outcode(x1, y1), code2 = outcode(x2, y2);
    if ((code1 | code2) == 0) {
      line = {round_single(x1), round_single(y1), round_single(x2), round_single(y2)};
      return true;
    }
    if ((code1 & code2) != 0) return false;
    const bool first = code1 != 0;
    float& x = first ? x1 : x2;
    float& y = first ? y1 : y2;
    const int code = first ? code1 : code2;
    if (vertical) {
      y = y < kTop ? kTop : kBottom;
    } else if (code & 1) {
      x = kLeft;
      y = to_single(static_cast<Extended>(x) * m + b, site);
    } else if (code & 2) {
      x = kRight;
      y = to_single(static_cast<Extended>(x) * m + b, site);
    } else if (code & 4) {
      y = kTop;
      x = to_single(divide(static_cast<Extended>(y) - b, m, site), site);
    } else {
      y = kBottom;
      x = to_single(divide(static_cast<Extended>(y) - b, m, site), site);
    }
  }
  return false;
}

void DisplayServices::draw_line(float x1, float y1, float x2, float y2, std::int16_t colour, ErrorSite site) {
  if (current_mode_ != ScreenMode::vga640x480) raise_error(ErrorNumber::illegal_function_call, site);
  PixelLine line{coordinate(x1, site), coordinate(y1, site), coordinate(x2, site), coordinate(y2, site)};
  if (!clip_to_screen(line, site)) return;
  const auto index = static_cast<std::uint8_t>(static_cast<std::uint16_t>(colour) & 15);
  std::uint8_t* const pixels = vga_.planar().data();
  // A pen that walks video memory by address, so that each pixel costs one store.
  struct MemoryPen {
    std::uint8_t* const pixels;
    const std::uint8_t index;
    std::uint8_t* at = nullptr;
    void move_to(int x, int y) { at = pixels + y * kPlanarWidth + x; }
    void move_columns(int n) { at += n; }
    void move_rows(int n) { at += n * kPlanarWidth; }
    void set() { *at = index; }
  } pen{pixels, index};
  const std::uint32_t stores = trace_line(line, pen);
  machine_.bill_stores(stores);
}

}  // namespace outro
