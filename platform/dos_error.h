// The error codes the DOS file functions return, with the host's own words on the cause.
#pragma once

#include <cstdint>
#include <string>

namespace outro {

// DOS error codes (INT 21h and the critical-error codes) that the file services report.
enum class DosError : std::uint8_t {
  file_not_found = 2,
  path_not_found = 3,
  too_many_open_files = 4,
  access_denied = 5,
  invalid_handle = 6,
  insufficient_memory = 8,
  unknown_unit = 20,
  drive_not_ready = 21,
  crc_error = 23,
  bad_request_length = 24,
  read_fault = 30,
  general_failure = 31,
  sharing_violation = 32,
};

// A failed DOS file call: its error code and the host's words, for the standard-error line.
struct DosFailure {
  DosError error{};
  std::string detail;
};

}  // namespace outro
