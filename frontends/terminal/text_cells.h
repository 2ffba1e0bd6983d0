// The text mode as real terminal characters: CP437 mapped to Unicode, colours as 24-bit SGR.
#pragma once

#include <string>

#include "frontends/terminal/row_painter.h"
#include "frontends/terminal/tty_session.h"
#include "platform/finished_frame.h"

namespace outro {

// The 80x25 grid of a text frame as terminal rows, centred when the terminal is large enough; in a
// smaller terminal the top left part that fits. Blinking cells are blank in the frame's off phase.
// The show keeps the cursor hidden, so none is drawn.
CellRows text_cell_rows(const FinishedFrame& frame, const TerminalSize& terminal);

// The final text screen as plain lines for the normal screen, as a prompt would leave them: the
// rows down to the last one with text, and at least those above the cursor.
std::string final_text_lines(const FinishedFrame& frame);

}  // namespace outro
