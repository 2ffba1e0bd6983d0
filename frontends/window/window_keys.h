// The window's keys as the emulated keyboard gets them.
#pragma once

#include <SDL.h>

#include "platform/keyboard.h"

namespace outro {

// Modifiers and locks change what other keys mean and are no key presses of their own.
bool is_modifier_or_lock(SDL_Scancode code);
// The key press the emulated keyboard gets for `key`; Pause/Break and Scroll Lock with Ctrl are
// Ctrl+Break.
KeyPress key_press_of(const SDL_Keysym& key);

}  // namespace outro
