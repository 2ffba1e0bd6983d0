// The scale rules' words, the 4:3 places and the sharp look of each rule.
#include "pipeline/scale_rule.h"

#include <algorithm>

#include "pipeline/fitted_look.h"
#include "pipeline/nearest_look.h"

namespace outro {

namespace {

constexpr int kUnitWidth = 640, kUnitHeight = 480;

}  // namespace

PixelRect picture_place(int area_width, int area_height, ScaleRule rule) {
  const int factor = std::min(area_width / kUnitWidth, area_height / kUnitHeight);
  int width = kUnitWidth * factor, height = kUnitHeight * factor;
  if (rule != ScaleRule::integer || factor < 1) {
    // Never larger than the area: an area below 4x3 shows only black.
    const int unit = std::max(0, std::min(area_width / 4, area_height / 3));
    width = 4 * unit;
    height = 3 * unit;
  }
  return {(area_width - width) / 2, (area_height - height) / 2, width, height};
}

bool native_size_scales(ScaleRule rule, int picture_width, int picture_height, PixelRect place) {
  return rule != ScaleRule::fit || FittedLook::by_whole_multiples(picture_width, picture_height, place);
}

std::unique_ptr<PictureLook> sharp_look(ScaleRule rule) {
  if (rule == ScaleRule::fit) return std::make_unique<FittedLook>();
  return std::make_unique<NearestLook>();
}

}  // namespace outro
