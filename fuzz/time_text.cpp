// The service's RFC 3339 time texts, and the arithmetic the time-left cells do with them.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "model/time_left.h"
#include "util/duration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  util::Result<model::Instant> parsed = model::ParseTimeText(fuzz_support::AsText(data, size));
  if (parsed.err) return 0;
  const model::Instant t = parsed.value;
  if (t.nanos < 0 || t.nanos > 999999999) fuzz_support::Fail("nanoseconds within a second", std::to_string(t.nanos));
  // Far-off times must clamp, not wrap.
  const util::Duration sinceZero = model::Sub(t, model::kZeroInstant);
  const util::Duration untilZero = model::Sub(model::kZeroInstant, t);
  if ((sinceZero > 0 && untilZero > 0) || (sinceZero < 0 && untilZero < 0)) {
    fuzz_support::Fail("a - b and b - a have opposite signs", std::to_string(sinceZero) + " " + std::to_string(untilZero));
  }
  model::Add(t, 55 * util::Second);
  model::Add(t, -util::Hour);
  return 0;
}
