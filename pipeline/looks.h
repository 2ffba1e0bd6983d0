// The looks as one value: their names, what each asks of a face, and the one registry that makes them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "pipeline/output_image.h"
#include "pipeline/picture_look.h"
#include "pipeline/scale_rule.h"
#include "platform/palettes.h"
#include "platform/vga.h"

namespace outro {

// How a face shows the picture: `sharp` pixels, or the VGA monitor's look (`crt`).
enum class Look : std::uint8_t { sharp, crt };

// What a face draws with: the look, the emulated PC's monitor it is made for (a mono monitor's tube
// has no shadow mask and a white phosphor) and how the sharp picture fills its place
// (scale_rule.h), each a value of its own.
struct LookChoice {
  Look look = Look::sharp;
  MonitorKind monitor = MonitorKind::colour;
  ScaleRule scale = ScaleRule::fit;
};

// What a face needs to know of a look, and its maker.
struct LookEntry {
  std::string_view word;  // its name: OUTRO_LOOK, outro-render --look, the page's ?look=
  Look value;
  // Whether the look draws its own light at the output's size, in RGB. Else its picture is the native
  // one in the palette's colours: a face may keep it indexed (PNG palettes, GIF, the terminal's
  // pictures) and leave the scaling to the host (a GPU's texture).
  bool draws_output;
  // Its change of every colour (none: the DAC's colours), which the monitor applies to each
  // frame's palette before any face reads it (FrontEnd::colour_stage), so that it reaches every
  // picture and text, the terminal's included.
  ColourStage colours;
  std::unique_ptr<PictureLook> (*make)(const LookChoice& choice);
};

// The makers of the looks, for their rows below.
std::unique_ptr<PictureLook> make_sharp_look(const LookChoice& choice);
std::unique_ptr<PictureLook> make_crt_look(const LookChoice& choice);

// Every look, in the order F9 goes through them; the first is the default. A new look is its
// value in `Look` and its row here (with its maker or its colour stage, in looks.cpp).
inline constexpr auto kLooks = std::to_array<LookEntry>({
    {"sharp", Look::sharp, false, nullptr, make_sharp_look},
    {"crt", Look::crt, true, nullptr, make_crt_look},
});

const LookEntry& look_entry(Look look);
// The look after `look` in kLooks, the first after the last: the window's F9.
Look next_look(Look look);
// The look of `choice`, for its monitor and its scale rule.
std::unique_ptr<PictureLook> make_look(const LookChoice& choice);
// Whether a face may hand the native picture (width x height, shown filling `place`) to the host to
// scale, a GPU's texture or an indexed file at the frame's size: the look draws no light of its own
// and the scale rule's sharp picture there is the native one by nearest neighbour. Else the face
// draws the look's picture at the place's size.
bool native_picture_scales(const LookChoice& choice, int width, int height, PixelRect place);

}  // namespace outro
