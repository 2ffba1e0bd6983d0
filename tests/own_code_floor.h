// The least address-space limit under which outro runs code of its own, measured on the build at
// hand: below it the dynamic loader (status 127) or a library's constructor (GLib's aborts) fails
// before outro's first line runs, which nothing of outro's can report. How much that takes differs
// between build types, libraries and systems, so limits in tests start from this measure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"

namespace outro::testing {

// The least limit, to a page, under which outro started with `options` (but a setting it refuses,
// OUTRO_SPEED=fast, and its output caught in `scratch`) ends with one line of its own: status 2 for
// the setting, or 7 when the limit leaves too little; a run ended by a signal counts as short,
// whoever's code it was in. 0 when even 1 GiB is not enough.
std::uint64_t least_address_space_for_outros_code(ChildOptions options, const std::filesystem::path& scratch);

// The limits a test of address-space limits goes through, in order: every half MiB from `least`
// up to 512 MiB above it.
std::vector<std::uint64_t> limits_from(std::uint64_t least);

// "N KiB, M KiB above the least": a limit named in a test's trace.
std::string limit_shown(std::uint64_t bytes, std::uint64_t least);

}  // namespace outro::testing
