// Colours as SGR parameters in the depth a terminal's sequences can name.
#pragma once

#include <string>

#include "platform/palettes.h"

namespace outro {

enum class ColourDepth { direct, indexed256, indexed16 };

// Appends the parameter that sets the foreground (or background) to `c` ("38;2;R;G;B", "48;5;N",
// "31"): itself in 24-bit colour, else the nearest of the xterm cube or of the 16 standard colours.
void append_sgr_colour(std::string& out, bool foreground, Rgb8 c, ColourDepth depth);

}  // namespace outro
