// The one way a host-side operation fails: a value, or a one-line reason a person can act on.
#pragma once

#include <string>

#include "platform/result.h"

namespace outro {

// Why a host-side operation failed, as one line without the program's name ("cannot write
// D/000001.png: No space left on device").
struct HostError {
  std::string message;
};

// The value of a host-side operation that may fail. Ignoring it is a compile error.
template <typename T>
using HostResult = Result<T, HostError>;

// A host-side operation with nothing to return but success.
using HostStatus = HostResult<void>;

}  // namespace outro
