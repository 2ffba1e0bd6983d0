// Whether a terminal type can place the cursor, so that a screen can be drawn on it at all.
#pragma once

namespace outro {

// False for no type, "dumb", and types whose terminfo entry has no cursor addressing (cup); true
// otherwise, also for types this machine's terminfo does not know.
bool has_cursor_addressing(const char* term);

}  // namespace outro
