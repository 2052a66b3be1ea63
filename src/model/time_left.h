#pragma once
// Time texts of the service (RFC 3339 with optional fraction) and the time left in a
// deployment's current phase.
#include <cstdint>
#include <string_view>

#include "model/records.h"
#include "util/clock.h"
#include "util/duration.h"
#include "util/result.h"

namespace model {

// An instant: seconds since 0001-01-01T00:00:00Z plus nanoseconds (0..999999999).
struct Instant {
  std::int64_t seconds = 0;
  std::int32_t nanos = 0;
};

// The zero instant (first instant of year 1, UTC), used for unreadable time texts.
inline constexpr Instant kZeroInstant{};

// Reads "2006-01-02T15:04:05.999999999Z07:00" exactly; the error text is the reader's own.
util::Result<Instant> ParseTimeText(std::string_view text);
// The instant of a Unix-epoch nanosecond count (util::Now()).
Instant InstantFromUnixNanos(util::UnixNanos nanos);
// a - b, clamped to the signed 64-bit nanosecond range.
util::Duration Sub(const Instant& a, const Instant& b);
// t + d.
Instant Add(const Instant& t, util::Duration d);

util::Result<PhaseSummary> GetCurrentPhaseSummary(const DeploySummary& summary);
// Time left in the current phase (negative when overdue), against util::Now().
util::Result<util::Duration> GetTimeRemaining(const DeploySummary& summary);

}  // namespace model
