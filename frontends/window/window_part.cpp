// The window's part for a change of the picture: bounding box, scaling outwards, the share limit.
#include "frontends/window/window_part.h"

#include <algorithm>
#include <cstdint>

namespace outro {

namespace {

// A part up to this share of the window's pixels is shown on its own.
constexpr std::int64_t kPartShareDivisor = 8;

// [first, end) of the window along one axis for [from, to) of an image of `size` over `place_size`.
std::pair<int, int> stretched(int from, int to, int size, int place_at, int place_size) {
  const std::int64_t scale = place_size, image = size;
  const int grow = size == place_size ? 0 : 1;
  const int first = place_at + static_cast<int>(from * scale / image) - grow;
  const int end = place_at + static_cast<int>((to * scale + image - 1) / image) + grow;
  return {std::max(first, place_at), std::min(end, place_at + place_size)};
}

}  // namespace

PixelRect bounding_box(PixelRect a, PixelRect b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

PixelRect intersection(PixelRect a, PixelRect b) {
  const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  const int x_end = std::min(a.x + a.width, b.x + b.width), y_end = std::min(a.y + a.height, b.y + b.height);
  if (x_end <= x || y_end <= y) return {};
  return {x, y, x_end - x, y_end - y};
}

PixelRect window_part_of(std::span<const PixelRect> changed, int image_width, int image_height, PixelRect place) {
  PixelRect box;
  for (const PixelRect& r : changed) box = bounding_box(box, r);
  if (box.empty() || image_width <= 0 || image_height <= 0 || place.empty()) return {};
  const auto [x, x_end] = stretched(box.x, box.x + box.width, image_width, place.x, place.width);
  const auto [y, y_end] = stretched(box.y, box.y + box.height, image_height, place.y, place.height);
  if (x_end <= x || y_end <= y) return {};
  return {x, y, x_end - x, y_end - y};
}

bool shown_in_part(PixelRect part, int window_width, int window_height) {
  const std::int64_t window = static_cast<std::int64_t>(window_width) * window_height;
  return !part.empty() && static_cast<std::int64_t>(part.width) * part.height * kPartShareDivisor <= window;
}

}  // namespace outro
