// What a terminal type says of itself in terminfo: whether the cursor can be placed, so that a
// screen can be drawn on it at all, how many colours it shows and how it erases; and whether it
// is a terminal multiplexer's.
#pragma once

#include <string_view>

#include "frontends/terminal/sgr_colour.h"

namespace outro {

struct TerminalType {
  bool cursor_addressing = false;
  ColourDepth colours = ColourDepth::none;
  // Erasing fills with the background colour in force (terminfo's bce); else with the terminal's
  // own background, whatever colour is set (GNU screen).
  bool erases_in_background = false;
};

// The type `term` as terminfo describes it, its colours as colour_depth says. No type, "dumb", and
// a type this machine's terminfo does not know (nothing says what it understands) can do nothing.
TerminalType terminal_type(const char* term, const char* colorterm);

// The colours of a type with terminfo's `colors` (-1 when it has none) and its flag for 24-bit
// colour (RGB, or Tc): 24-bit also where COLORTERM says "truecolor" or "24bit" and the type has
// colours at all; otherwise 256, 16 or 8 as `colors` says, or none.
ColourDepth colour_depth(int colors, bool direct_flag, std::string_view colorterm);

// Whether the program runs inside tmux or GNU screen: a type of theirs (screen..., tmux...), or
// their variables (TMUX, STY). They take an application program command (ESC _) for the pane's
// title or the status line, and show it.
bool inside_multiplexer(const char* term, const char* tmux, const char* sty);

}  // namespace outro
