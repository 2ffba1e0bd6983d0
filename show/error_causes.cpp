// The plain standard-error line naming a run-time error, where it happened and its cause.
#include <string>

#include "show/error_sites.h"
#include "show/show.h"

namespace outro {

std::string describe_error(const Show& show, const RunTimeError& error) {
  std::string line = "run-time error " + std::to_string(error.number()) + " at pgm-ctr: " +
                     std::to_string(error.position()) + ": " + std::string(cause_of(error.error));
  if (sites::concerns_credits_file(error.site)) {
    line += " (\"" + std::string(kCreditsFileName) + "\" in " + show.options.credits_directory.string() + ")";
  }
  if (!error.detail.empty()) line += ": " + error.detail;
  return line;
}

}  // namespace outro
