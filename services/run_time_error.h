// How the services and the show stop the script: the run-time errors, their numbers and causes,
// and the Ctrl+Break request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace outro {

// The run-time errors the show can meet; each value is the number the report prints.
enum class ErrorNumber : std::uint8_t {
  illegal_function_call = 5,
  overflow = 6,
  out_of_memory = 7,
  index_out_of_range = 9,
  division_by_zero = 11,
  out_of_text_space = 14,
  line_too_long = 15,
  file_services_failure = 51,
  file_not_found = 53,
  device_failure = 57,
  no_data = 62,
  no_free_handle = 67,
  device_unavailable = 68,
  file_locked = 70,
  drive_not_ready = 71,
  medium_error = 72,
  access_denied = 75,
  path_not_found = 76,
};

// The cause of each run-time error in plain words, for the standard-error line.
constexpr std::string_view cause_of(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::illegal_function_call: return "illegal function call";
    case ErrorNumber::overflow: return "arithmetic overflow";
    case ErrorNumber::out_of_memory: return "out of memory while reading the credits";
    case ErrorNumber::index_out_of_range: return "the credits file has more than 32,739 lines";
    case ErrorNumber::division_by_zero: return "division by zero";
    case ErrorNumber::out_of_text_space: return "out of string space while reading the credits";
    case ErrorNumber::line_too_long: return "a line of the credits file is longer than 32,750 characters";
    case ErrorNumber::file_services_failure: return "internal error of the file services";
    case ErrorNumber::file_not_found: return "the credits file was not found";
    case ErrorNumber::device_failure: return "device I/O error while reading the credits file";
    case ErrorNumber::no_data: return "the credits file holds no data";
    case ErrorNumber::no_free_handle: return "too many files open";
    case ErrorNumber::device_unavailable: return "device unavailable";
    case ErrorNumber::file_locked: return "the credits file is locked by another program";
    case ErrorNumber::drive_not_ready: return "disk not ready";
    case ErrorNumber::medium_error: return "disk-media error while reading the credits file";
    case ErrorNumber::access_denied: return "access to the credits file was denied";
    case ErrorNumber::path_not_found: return "path not found";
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
