// The plain standard-error line naming a run-time error, where it happened and its cause.
#include <string>

#include "show/error_sites.h"
#include "show/show.h"

namespace outro {

namespace {

bool concerns_credits_file(ErrorSite site) {
  return site == sites::credits_open || site == sites::credits_read || site == sites::credits_no_data ||
         site == sites::credits_store || site == sites::credits_grow || site == sites::credits_grow_empty_entries;
}

}  // namespace

std::string describe_error(const Show& show, const RunTimeError& error) {
  std::string line = "run-time error " + std::to_string(error.number()) + " at pgm-ctr: " +
                     std::to_string(error.position()) + ": " + std::string(cause_of(error.error));
  if (concerns_credits_file(error.site)) {
    line += " (\"" + std::string(kCreditsFileName) + "\" in " + show.options.credits_directory.string() + ")";
  }
  if (!error.detail.empty()) line += ": " + error.detail;
  return line;
}

}  // namespace outro
