#pragma once
// Errors are values: a fallible function returns its result beside an optional error text.
#include <optional>
#include <string>
#include <utility>

namespace util {

// An error is its message; "no error" is an empty optional.
using Error = std::optional<std::string>;

// A value together with an error. As in the service's own conventions, the value is
// still meaningful (often its zero value) when an error is set; callers test `err`.
template <typename T>
struct Result {
  T value{};
  Error err;

  bool ok() const { return !err.has_value(); }
  static Result failure(std::string message, T v = T{}) { return Result{std::move(v), std::move(message)}; }
};

}  // namespace util
