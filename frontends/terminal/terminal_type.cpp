// The terminfo look-up, kept apart: term.h defines macros with common names (columns, lines).
#include "frontends/terminal/terminal_type.h"

#include <curses.h>
#include <term.h>

namespace outro {

namespace {

bool has_flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

}  // namespace

ColourDepth colour_depth(int colors, bool direct_flag, std::string_view colorterm) {
  if (colors < 8) return ColourDepth::none;
  if (direct_flag || colors >= 1 << 24 || colorterm == "truecolor" || colorterm == "24bit") return ColourDepth::direct;
  if (colors >= 256) return ColourDepth::indexed256;
  if (colors >= 16) return ColourDepth::indexed16;
  return ColourDepth::indexed8;
}

bool inside_multiplexer(const char* term, const char* tmux, const char* sty) {
  const std::string_view type = term ? term : "";
  return type.starts_with("screen") || type.starts_with("tmux") || (tmux && *tmux) || (sty && *sty);
}

TerminalType terminal_type(const char* term, const char* colorterm) {
  TerminalType type;
  if (!term || !*term || std::string_view(term) == "dumb") return type;
  int status = 0;
  // A terminal of its own, not the library's current one: nothing else here uses terminfo.
  TERMINAL* saved = set_curterm(nullptr);
  if (setupterm(term, -1, &status) != OK) {
    set_curterm(saved);
    return type;
  }
  const char* cup = tigetstr(const_cast<char*>("cup"));
  type.cursor_addressing = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  type.colours = colour_depth(tigetnum(const_cast<char*>("colors")), has_flag("RGB") || has_flag("Tc"),
                              colorterm ? colorterm : "");
  type.erases_in_background = has_flag("bce");
  del_curterm(set_curterm(saved));
  return type;
}

}  // namespace outro
