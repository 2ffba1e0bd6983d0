// Chooses the front end from the environment and runs the show on it.
#pragma once

namespace outro {

// The whole program: returns its exit status.
int run_program();

}  // namespace outro
