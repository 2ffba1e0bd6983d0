// The text mode as real terminal characters: CP437 mapped to Unicode, colours as 24-bit SGR.
#pragma once

#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/vga.h"

namespace outro {

// Control sequences that draw the 80x25 grid with its top left cell at terminal row `top` and
// column `left` (1-based): each row placed by cursor position, colours changed only where the
// attribute changes, blinking cells hidden in the off phase. The show keeps the cursor hidden.
std::string text_screen_sequences(const Vga& vga, int top, int left, RenderPhase phase);

// The final text screen as plain lines for the normal screen, as a prompt would leave them: the
// rows down to the last one with text, and at least those above the cursor.
std::string final_text_lines(const Vga& vga);

}  // namespace outro
