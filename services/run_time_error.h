// How the services and the show stop the script: the run-time errors, their numbers and causes,
// and the Ctrl+Break request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace outro {

// The run-time errors the show can meet, written once: the name, the number the report prints and
// the cause in plain words for the standard-error line.
#define OUTRO_RUN_TIME_ERRORS(X)                                                      \
  X(illegal_function_call, 5, "illegal function call")                                \
  X(overflow, 6, "arithmetic overflow")                                               \
  X(out_of_memory, 7, "out of memory while reading the credits")                      \
  X(index_out_of_range, 9, "the credits file has more than 32,739 lines")             \
  X(division_by_zero, 11, "division by zero")                                         \
  X(out_of_text_space, 14, "out of string space while reading the credits")           \
  X(line_too_long, 15, "a line of the credits file is longer than 32,750 characters") \
  X(file_services_failure, 51, "internal error of the file services")                 \
  X(file_not_found, 53, "the credits file was not found")                             \
  X(device_failure, 57, "device I/O error while reading the credits file")            \
  X(no_data, 62, "the credits file holds no data")                                    \
  X(no_free_handle, 67, "too many files open")                                        \
  X(device_unavailable, 68, "device unavailable")                                     \
  X(file_locked, 70, "the credits file is locked by another program")                 \
  X(drive_not_ready, 71, "disk not ready")                                            \
  X(medium_error, 72, "disk-media error while reading the credits file")              \
  X(access_denied, 75, "access to the credits file was denied")                       \
  X(path_not_found, 76, "path not found")

enum class ErrorNumber : std::uint8_t {
#define OUTRO_ERROR_NUMBER(name, number, cause) name = number,
  OUTRO_RUN_TIME_ERRORS(OUTRO_ERROR_NUMBER)
#undef OUTRO_ERROR_NUMBER
};

// The cause of each run-time error in plain words, for the standard-error line.
constexpr std::string_view cause_of(ErrorNumber number) {
  switch (number) {
#define OUTRO_ERROR_CAUSE(name, number, cause) \
  case ErrorNumber::name: return cause;
    OUTRO_RUN_TIME_ERRORS(OUTRO_ERROR_CAUSE)
#undef OUTRO_ERROR_CAUSE
  }
  return "run-time error";
}

// The run-time error a failed DOS file call becomes.
constexpr ErrorNumber error_number_for(DosError error) {
  switch (error) {
    case DosError::file_not_found: return ErrorNumber::file_not_found;
    case DosError::path_not_found: return ErrorNumber::path_not_found;
    case DosError::too_many_open_files: return ErrorNumber::no_free_handle;
    case DosError::access_denied: return ErrorNumber::access_denied;
    case DosError::invalid_handle:
    case DosError::bad_request_length: return ErrorNumber::file_services_failure;
    case DosError::insufficient_memory: return ErrorNumber::out_of_memory;
    case DosError::sharing_violation: return ErrorNumber::file_locked;
    case DosError::unknown_unit: return ErrorNumber::device_unavailable;
    case DosError::drive_not_ready: return ErrorNumber::drive_not_ready;
    case DosError::crc_error:
    case DosError::read_fault: return ErrorNumber::medium_error;
    case DosError::general_failure: return ErrorNumber::device_failure;
  }
  return ErrorNumber::access_denied;
}

// The fixed program position of one operation of the show, reported after " at pgm-ctr:"; the
// show gives each of its operations that can fail its own (show/error_sites.h).
enum class ErrorSite : std::uint32_t {};

// A run-time error: unwinds the script to the error report of the show.
struct RunTimeError {
  ErrorNumber error{};
  ErrorSite site{};
  std::string detail;  // the host's own words on the cause, for the standard-error line; may be empty

  int number() const { return static_cast<int>(error); }
  std::uint32_t position() const { return static_cast<std::uint32_t>(site); }
};

// Ctrl+Break seen by the text output: unwinds the script to the end sequence.
struct BreakRequest {};

[[noreturn]] inline void raise_error(ErrorNumber error, ErrorSite site, std::string detail = {}) {
  throw RunTimeError{error, site, std::move(detail)};
}

}  // namespace outro
