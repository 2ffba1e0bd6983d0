// Chooses the front end from the environment and runs the show on it.
#pragma once

#include <span>

namespace outro {

// The whole program with its arguments (without the program's name): returns its exit status.
int run_program(std::span<const char* const> arguments);

}  // namespace outro
