// The page's files in memory: the shipped credits and the visitor's, read through the show's own
// POSIX file calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace outro::page {

// Puts `bytes` as `folder`/`name` into the page's memory (the folder too, if new), replacing the
// file of that name whole. The program stores files between plays, when none is open.
void store_file(const std::string& folder, const std::string& name, std::vector<std::uint8_t> bytes);

// The shipped credits file, built into the program (frontends/web/CMakeLists.txt).
std::vector<std::uint8_t> shipped_credits();

}  // namespace outro::page
