// The terminal front end: the emulated monitor drawn in the terminal on standard output (libchafa).
#pragma once

#include <memory>

#include "host/host_result.h"
#include "host/live_front_end.h"
#include "pipeline/looks.h"

namespace outro {

// Whether the terminal can show `look`: those whose picture is the native one in the palette's
// colours (its pictures are symbols, sixel or kitty images of the native picture); a look's colour
// stage reaches its text and pictures through the frames' palettes.
// Inline, so that the launcher asks it in builds without the terminal face too.
inline bool terminal_shows(Look look) { return !look_entry(look).draws_output; }

// Takes over the terminal with `look`, or says why not (standard output is no terminal, a look it
// cannot show, which the line names with those it can). For an exhibition (`exhibition`), F10 ends
// the program.
HostResult<std::unique_ptr<LiveFrontEnd>> open_terminal_front_end(bool exhibition = false, Look look = Look::sharp);

}  // namespace outro
