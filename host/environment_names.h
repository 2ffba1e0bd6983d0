// The names of the variables in the program's environment, to tell a misspelt setting.
#pragma once

#include <string>
#include <vector>

namespace outro {

// Every variable's name, in the environment's order.
std::vector<std::string> environment_names();

}  // namespace outro
