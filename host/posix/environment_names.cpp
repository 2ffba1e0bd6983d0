// The environment's names from environ.
#include "host/environment_names.h"

#include <unistd.h>

#include <string_view>

extern char** environ;

namespace outro {

std::vector<std::string> environment_names() {
  std::vector<std::string> names;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view variable(*entry);
    names.emplace_back(variable.substr(0, variable.find('=')));
  }
  return names;
}

}  // namespace outro
