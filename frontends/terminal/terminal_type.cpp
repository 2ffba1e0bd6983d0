// The terminfo look-up, kept apart: term.h defines macros with common names (columns, lines).
#include "frontends/terminal/terminal_type.h"

#include <curses.h>
#include <term.h>

#include <string_view>

namespace outro {

bool has_cursor_addressing(const char* term) {
  if (!term || !*term || std::string_view(term) == "dumb") return false;
  int status = 0;
  // A terminal of its own, not the library's current one: nothing else here uses terminfo.
  TERMINAL* saved = set_curterm(nullptr);
  if (setupterm(term, -1, &status) != OK) {
    set_curterm(saved);
    return false;
  }
  const char* cup = tigetstr(const_cast<char*>("cup"));
  const bool addressing = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(set_curterm(saved));
  return addressing;
}

}  // namespace outro
