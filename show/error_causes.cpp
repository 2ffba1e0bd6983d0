// Plain words for the run-time errors, for the line the program writes to standard error.
#include <string>

#include "show/show.h"

namespace outro {

namespace {

const char* cause_of(int number) {
  switch (number) {
    case 5: return "illegal function call";
    case 6: return "arithmetic overflow";
    case 7: return "out of memory while reading the credits";
    case 9: return "the credits file has more than 32,739 lines";
    case 11: return "division by zero";
    case 14: return "out of string space while reading the credits";
    case 15: return "a line of the credits file is longer than 32,750 characters";
    case 51: return "internal error of the file services";
    case 53: return "the credits file was not found";
    case 57: return "device I/O error while reading the credits file";
    case 62: return "the credits file holds no data";
    case 67: return "too many files open";
    case 68: return "device unavailable";
    case 70: return "the credits file is locked by another program";
    case 71: return "disk not ready";
    case 72: return "disk-media error while reading the credits file";
    case 75: return "access to the credits file was denied";
    case 76: return "path not found";
    default: return "run-time error";
  }
}

bool concerns_credits_file(ErrorSite site) {
  return site == ErrorSite::credits_open || site == ErrorSite::credits_read || site == ErrorSite::credits_store ||
         site == ErrorSite::credits_grow;
}

}  // namespace

std::string describe_error(const Show& show, const RunTimeError& error) {
  std::string line = "outro: run-time error " + std::to_string(error.number) + " at pgm-ctr: " +
                     std::to_string(static_cast<std::uint32_t>(error.site)) + ": " + cause_of(error.number);
  if (concerns_credits_file(error.site)) {
    line += " (\"" + std::string(kCreditsFileName) + "\" in " + show.options.credits_directory.string() + ")";
  }
  if (!error.detail.empty()) line += ": " + error.detail;
  return line;
}

}  // namespace outro
