// Terminfo entries of the terminal types the tests name, made with tic, so that the tests do not
// depend on which entries this machine has installed.
#pragma once

#include <filesystem>

namespace outro::testing {

// Compiles the entries into `folder`/terminfo and returns that folder, for TERMINFO; empty when tic
// failed. Every other type is looked up on the system as usual.
std::filesystem::path test_terminfo(const std::filesystem::path& folder);

}  // namespace outro::testing
