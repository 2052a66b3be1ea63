#pragma once
// Durations as signed 64-bit counts of nanoseconds, read and written in the
// conventional "1h30m0s" syntax that users type and messages print.
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.h"

namespace util {

using Duration = std::int64_t;  // nanoseconds

inline constexpr Duration Nanosecond = 1;
inline constexpr Duration Microsecond = 1000 * Nanosecond;
inline constexpr Duration Millisecond = 1000 * Microsecond;
inline constexpr Duration Second = 1000 * Millisecond;
inline constexpr Duration Minute = 60 * Second;
inline constexpr Duration Hour = 60 * Minute;

// Reads "[-+]N<unit>[N<unit>...]" with units ns, us, µs, μs, ms, s, m, h, or "0".
// Errors name the text unquoted, in its visible form (VisibleOneLine): "time: invalid
// duration <text>", "time: missing unit in duration <text>", "time: unknown unit <u> in
// duration <text>".
// Overflow of the signed 64-bit nanosecond range is an invalid duration.
Result<Duration> ParseDuration(std::string_view text);

// Nanoseconds in one `unit` of a duration text ("ns", "us", "µs", "μs", "ms", "s", "m",
// "h"); 0 for any other text.
Duration DurationUnit(std::string_view unit);

// Writes 55s, 1m0s, 1h30m0s, 2.5s, 1.5ms, 500µs, 0.
std::string FormatDuration(Duration d);

}  // namespace util
