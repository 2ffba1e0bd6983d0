// How the sharp picture fills a screen: the scale rule, its words, the picture's place and its look.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "pipeline/output_image.h"
#include "pipeline/picture_look.h"

namespace outro {

// `fit`: the largest 4:3 box that fits, each output pixel the area mean of the native pixels it
// covers (fitted_look.h); `integer`: the largest whole multiple of 640x480 that fits, letterboxed,
// by nearest neighbour; `nearest`: the largest 4:3 box by nearest neighbour (nearest_look.h).
enum class ScaleRule { fit, integer, nearest };

// The rules' words (OUTRO_SCALE, outro-render --scale and the page's ?scale=), each with its rule,
// as host/show_settings.h's read_word takes them; kScaleSetting's message lists them.
struct ScaleRuleWord {
  std::string_view word;
  ScaleRule value;
};
inline constexpr std::array<ScaleRuleWord, 3> kScaleRuleWords = {{
    {"fit", ScaleRule::fit},
    {"integer", ScaleRule::integer},
    {"nearest", ScaleRule::nearest},
}};

// The monitor's picture in an area: a VGA monitor shows every mode on the same 4:3 screen, so the
// place does not depend on the mode. The largest 4:3 box (`fit`, `nearest`), or the largest whole
// multiple of 640x480 (`integer`; the 640x480 mode then has square pixels of one size, and
// 320x200 whole columns), that one too the largest 4:3 box in an area smaller than 640x480 (none
// below 4x3). Always within the area, centred; the rest is black border.
PixelRect picture_place(int area_width, int area_height, ScaleRule rule);

// Whether the sharp picture by `rule` of a picture width x height filling `place` is the native
// picture scaled by nearest neighbour, which a face may leave to hardware (a GPU's texture):
// always for `integer` and `nearest`, at whole multiples for `fit`.
bool native_size_scales(ScaleRule rule, int picture_width, int picture_height, PixelRect place);

// The sharp picture by the rule's scaler: the fitted look for `fit`, else the nearest look.
std::unique_ptr<PictureLook> sharp_look(ScaleRule rule);

}  // namespace outro
