// The text mode as real terminal characters: CP437 mapped to Unicode, colours as 24-bit SGR.
#pragma once

#include <string>

#include "frontends/terminal/row_painter.h"
#include "frontends/terminal/tty_session.h"
#include "platform/vga.h"

namespace outro {

// Whether any cell has the blink attribute (bit 7), so that the blink phase matters.
bool has_blinking_cells(const Vga& vga);

// The 80x25 grid as terminal rows, centred when the terminal is large enough; in a smaller terminal
// the top left part that fits. Blinking cells are blank in the off phase. The show keeps the
// cursor hidden, so none is drawn.
CellRows text_cell_rows(const Vga& vga, const TerminalSize& terminal, bool blink_on);

// The final text screen as plain lines for the normal screen, as a prompt would leave them: the
// rows down to the last one with text, and at least those above the cursor.
std::string final_text_lines(const Vga& vga);

}  // namespace outro
