// SDL's key events to the BIOS's key presses.
#include "frontends/window/window_keys.h"

namespace outro {

namespace {

// Pause/Break and Scroll Lock both send scan code 46h while Ctrl is held.
bool is_break_key(const SDL_Keysym& key) {
  return key.scancode == SDL_SCANCODE_PAUSE || key.scancode == SDL_SCANCODE_SCROLLLOCK || key.sym == SDLK_PAUSE;
}

}  // namespace

bool is_modifier_or_lock(SDL_Scancode code) {
  return (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) || code == SDL_SCANCODE_CAPSLOCK ||
         code == SDL_SCANCODE_NUMLOCKCLEAR;
}

KeyPress key_press_of(const SDL_Keysym& key) {
  KeyPress press;
  press.scan_code = is_break_key(key) ? kScanScrollLockBreak : 0;
  press.ascii = key.sym > 0 && key.sym < 128 ? static_cast<std::uint8_t>(key.sym) : 0;
  press.ctrl = (key.mod & KMOD_CTRL) != 0;
  press.shift = (key.mod & KMOD_SHIFT) != 0;
  press.alt = (key.mod & KMOD_ALT) != 0;
  return press;
}

}  // namespace outro
