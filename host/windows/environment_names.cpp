// The environment's names from the C library's copy of it (_environ).
#include <stdlib.h>

#include <string_view>

#include "host/environment_names.h"

namespace outro {

std::vector<std::string> environment_names() {
  std::vector<std::string> names;
  for (char** entry = _environ; entry && *entry; ++entry) {
    const std::string_view variable(*entry);
    names.emplace_back(variable.substr(0, variable.find('=')));
  }
  return names;
}

}  // namespace outro
