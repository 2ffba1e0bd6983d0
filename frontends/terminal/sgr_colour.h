// Colours as SGR parameters in the depth a terminal's sequences can name.
#pragma once

#include <string>

#include "platform/palettes.h"

namespace outro {

// How many colours a terminal shows: none (its own two), the 8 or 16 standard colours, the
// 256-colour palette, or any (24-bit).
enum class ColourDepth { none, indexed8, indexed16, indexed256, direct };

// Appends the parameter that sets the foreground (or background) to `c` ("38;2;R;G;B", "48;5;N",
// "31"): itself in 24-bit colour, else the nearest of the xterm cube or of the 16 standard colours
// (of the 8 without the bright ones). Nothing without colours.
void append_sgr_colour(std::string& out, bool foreground, Rgb8 c, ColourDepth depth);

}  // namespace outro
