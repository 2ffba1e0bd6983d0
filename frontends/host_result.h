// The one way a host-side operation fails: a value, or a one-line reason a person can act on.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace outro {

// Why a host-side operation failed, as one line without the program's name ("cannot write
// D/000001.png: No space left on device").
struct HostError {
  std::string message;
};

// The value of a host-side operation that may fail. Ignoring it is a compile error.
template <typename T>
class [[nodiscard]] HostResult {
 public:
  HostResult(T value) : state_(std::move(value)) {}
  HostResult(HostError error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }

  const HostError& error() const { return std::get<HostError>(state_); }

 private:
  std::variant<T, HostError> state_;
};

// A host-side operation with nothing to return but success.
template <>
class [[nodiscard]] HostResult<void> {
 public:
  HostResult() = default;
  HostResult(HostError error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const HostError& error() const { return error_; }

 private:
  HostError error_;
  bool failed_ = false;
};

using HostStatus = HostResult<void>;

}  // namespace outro
