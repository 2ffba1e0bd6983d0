// What a terminal type says of itself in terminfo: whether the cursor can be placed, so that a
// screen can be drawn on it at all.
#pragma once

namespace outro {

// False for no type, "dumb", a type this machine's terminfo does not know (nothing says what it
// understands) and a type whose entry has no cursor addressing (cup).
bool has_cursor_addressing(const char* term);

}  // namespace outro
