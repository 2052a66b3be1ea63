#include "util/time_texts.h"

#include <cstdio>
#include <limits>
#include <string>

namespace util {
namespace {

// The doubles nearest to one nanosecond expressed in seconds, minutes and hours.
// Written in hex so the values cannot drift with how a compiler folds 1e-9/60.
constexpr double kNanoInSeconds = 0x1.12e0be826d695p-30;  // 1e-9
constexpr double kNanoInMinutes = 0x1.2533fe68fd3d2p-36;  // 1e-9 / 60
constexpr double kNanoInHours = 0x1.38bffe4ddaebep-42;    // 1e-9 / 3600

// Whole units plus the remainder scaled by a nanosecond's size in that unit. The short
// texts round these exact doubles, so boundary cases depend on computing them this way.
double inUnits(Duration d, Duration unit, double nanoInUnit) {
  return static_cast<double>(d / unit) + static_cast<double>(d % unit) * nanoInUnit;
}

double inSeconds(Duration d) { return inUnits(d, Second, kNanoInSeconds); }
double inMinutes(Duration d) { return inUnits(d, Minute, kNanoInMinutes); }
double inHours(Duration d) { return inUnits(d, Hour, kNanoInHours); }

// printf's fixed notation rounds the exact binary value half to even and keeps the sign
// of a negative value that rounds to zero ("-0"), which is the rounding users expect here.
std::string fixed(double value, int decimals, const char* unit) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return std::string(buffer) + unit;
}

// A plain decimal integer with an optional sign and nothing else, within int32.
bool parsePlainSeconds(std::string_view text, std::int32_t& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace

std::string FormatTimeRemaining(Duration timeRemaining) {
  // The thresholds look at the unrounded magnitude: 59 min 59 s stays in minutes ("60m").
  double minutes = inMinutes(timeRemaining);
  double magnitude = minutes < 0 ? -minutes : minutes;
  if (magnitude >= 1440) return fixed(inHours(timeRemaining), 0, "h");
  if (magnitude >= 60) return fixed(inHours(timeRemaining), 1, "h");
  if (magnitude >= 1) return fixed(minutes, 0, "m");
  return fixed(inSeconds(timeRemaining), 0, "s");
}

Result<std::int32_t> StringToSeconds(std::string_view durString) {
  Result<Duration> duration = ParseDuration(durString);
  if (duration.ok()) {
    // Integer division truncates toward zero, as whole seconds of a duration should.
    Duration seconds = duration.value / Second;
    // Past about 68 years the seconds have no int32 value; wrapping would turn a long
    // phase into a negative or short one, so such a text is refused like any bad one.
    if (seconds >= std::numeric_limits<std::int32_t>::min() && seconds <= std::numeric_limits<std::int32_t>::max()) {
      return {static_cast<std::int32_t>(seconds), std::nullopt};
    }
  } else {
    std::int32_t plain = 0;
    if (parsePlainSeconds(durString, plain)) return {plain, std::nullopt};
  }
  return Result<std::int32_t>::failure("Invalid duration " + std::string(durString), -1);
}

}  // namespace util
