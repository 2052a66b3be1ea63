#pragma once
// The wall clock, behind a seam so tests can fix "now".
#include <chrono>
#include <cstdint>
#include <functional>

namespace util {

// Nanoseconds since the Unix epoch (UTC).
using UnixNanos = std::int64_t;

// Returns the current time; tests install a fixed or stepping function.
UnixNanos Now();
void SetNowForTesting(std::function<UnixNanos()> now);  // empty function restores the system clock

}  // namespace util
