// Screens made of characters, each in colours of its own: the text mode, and 640x480 screens that
// hold nothing but glyphs of the font; drawn in the terminal as its own characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/terminal/row_painter.h"
#include "frontends/terminal/sgr_colour.h"
#include "frontends/terminal/terminal_charset.h"
#include "frontends/terminal/tty_session.h"
#include "platform/finished_frame.h"
#include "platform/palettes.h"

namespace outro {

struct CharacterCell {
  std::uint8_t code = ' ';  // CP437
  Rgb8 foreground, background;
  friend bool operator==(const CharacterCell&, const CharacterCell&) = default;
};

struct CharacterGrid {
  int columns = 0, rows = 0;
  std::vector<CharacterCell> cells;  // row by row
  const CharacterCell& at(int row, int column) const { return cells[static_cast<std::size_t>(row * columns + column)]; }
  friend bool operator==(const CharacterGrid&, const CharacterGrid&) = default;
};

// The 80x25 grid of a text frame; blinking cells are blank in the frame's off phase. The show
// keeps the cursor hidden, so none is drawn.
CharacterGrid text_mode_grid(const FinishedFrame& frame);

// Whether a screen of `columns` characters is drawn in `terminal` as characters: where it has as
// many columns. A narrower terminal gets the screen as a picture, fitted as the pictures are, so
// that no column is lost; fewer rows cut off only the bottom ones (the text mode's last row, empty,
// in the usual 24).
bool shows_as_characters(const TerminalSize& terminal, int columns);

// The grid as terminal rows in the colours of `depth`, centred when the terminal is large enough;
// in a terminal of fewer rows the top rows that fit.
CellRows character_rows(const CharacterGrid& grid, const TerminalSize& terminal, const TerminalCharset& charset,
                        ColourDepth depth);

// The grid's rows as plain text, trailing spaces removed.
std::vector<std::string> plain_rows(const CharacterGrid& grid, const TerminalCharset& charset);

// The final text screen as plain lines for the normal screen, as a prompt would leave them: the
// rows down to the last one with text, and at least those above the cursor.
std::string final_text_lines(const FinishedFrame& frame, const TerminalCharset& charset);

}  // namespace outro
