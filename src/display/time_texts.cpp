#include "display/time_texts.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "host/terminal.h"
#include "model/phases.h"
#include "model/time_left.h"
#include "util/ascii.h"
#include "util/clock.h"
#include "util/visible_text.h"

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

bool isNumberChar(char c) { return util::IsAsciiDigit(c) || c == '.'; }

// The nanoseconds of a text that ParseDuration accepted, summed as typed phase
// durations are: each decimal number read as the nearest double and multiplied by its
// unit in double precision, the sum truncated toward zero. Empty when the sum lies
// beyond the duration range. (The integer arithmetic of ParseDuration can differ from
// this in the last second once the numbers carry more digits than a double holds.)
std::optional<Duration> sumInDoublePrecision(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  double sum = 0;
  while (!text.empty()) {
    std::size_t numberEnd = 0;
    while (numberEnd < text.size() && isNumberChar(text[numberEnd])) ++numberEnd;
    std::size_t unitEnd = numberEnd;
    while (unitEnd < text.size() && !isNumberChar(text[unitEnd])) ++unitEnd;
    // The integer part fits 64 bits (ParseDuration checked), so reading can only
    // underflow, to a number too small to count. Read with strtod (the program keeps the
    // "C" locale, whose decimal point is "."): the C++ runtime's floating-point reader
    // would make the program load the maths library at every start for this one call.
    const double number = std::strtod(std::string(text.substr(0, numberEnd)).c_str(), nullptr);
    // "0" alone has no unit; zero times zero keeps it zero.
    sum += number * static_cast<double>(DurationUnit(text.substr(numberEnd, unitEnd - numberEnd)));
    text.remove_prefix(unitEnd);
  }
  if (negative) sum = -sum;
  constexpr double kRangeEnd = 0x1p63;
  if (!(sum >= -kRangeEnd && sum < kRangeEnd)) return std::nullopt;
  return static_cast<Duration>(sum);
}

// Statuses of a deployment that has stopped moving: the list shows no time for them.
bool isFinished(const std::string& status) {
  return status == "COMPLETED" || status == "ABORTED" || status == "ABORTING" || status == "FAILED";
}

// An unreadable time text counts as the first instant of year 1, as an unset time would.
model::Instant instantOrZero(const std::string& timeText) {
  util::Result<model::Instant> parsed = model::ParseTimeText(timeText);
  return parsed.ok() ? parsed.value : model::kZeroInstant;
}

// Whole percent of `desiredSeconds` that `elapsed` covers, at most 99. Below about 248
// days of elapsed time this is the 32-bit computation (hundredfold seconds truncated,
// then integer division); past that the hundredfold seconds leave the 32-bit range, and
// the share is taken in 64 bits instead so that it stays a true share rather than a
// wrapped number. An elapsed time of a century still fits easily.
std::int64_t progressShare(Duration elapsed, std::int32_t desiredSeconds) {
  auto hundredfoldSeconds = static_cast<std::int64_t>(inSeconds(elapsed) * 100);
  std::int64_t share = hundredfoldSeconds / desiredSeconds;
  return share >= 100 ? 99 : share;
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

std::string GetTimeRemainingMessage2(const model::DeploySummary& deployment) {
  if (deployment.CurrentPhase == 0) return "";
  if (isFinished(deployment.Status)) return "";
  // The completion mark is looked up by position in the phase list (one entry per
  // phase, in order), while the time left goes by phase id. A current phase that the
  // list does not reach has no time that can be worked out: shown like any other
  // failure to compute it.
  if (deployment.CurrentPhase < 0 || static_cast<std::size_t>(deployment.CurrentPhase) >= deployment.Phases.size()) {
    return "error";
  }
  if (!deployment.Phases[static_cast<std::size_t>(deployment.CurrentPhase)].CompletionTime.empty()) {
    return terminal::SuccessColor("complete");
  }
  Result<Duration> remaining = model::GetTimeRemaining(deployment);
  if (!remaining.ok()) return "error";
  double seconds = inSeconds(remaining.value);
  if (seconds < -3600) return terminal::WarningColor("long past");
  if (seconds < -60) return "overdue";
  if (seconds < 0) return "finishing";
  return FormatTimeRemaining(remaining.value);
}

std::string PhaseStatusIndicator(model::Phase phaseNum, const model::Deployment& deployment) {
  // Callers pass the timed phases 1 to 3; any number the list does not reach, a
  // negative one included, is named rather than looked up.
  if (phaseNum < 0 || static_cast<std::size_t>(phaseNum) >= deployment.Phases.size()) {
    return "No phase " + model::PhaseString(phaseNum);
  }
  const model::PhaseInfo& phase = deployment.Phases[static_cast<std::size_t>(phaseNum)];
  if (!phase.CompletionTime.empty()) {
    Duration ran = model::Sub(instantOrZero(phase.CompletionTime), instantOrZero(phase.StartTime));
    return "completed in " + FormatTimeRemaining(ran);
  }
  Duration desired = Duration{phase.DesiredDuration} * Second;
  if (deployment.CurrentPhase < phaseNum) return FormatTimeRemaining(desired);
  Duration elapsed = model::Sub(model::InstantFromUnixNanos(Now()), instantOrZero(phase.StartTime));
  if (elapsed <= 0) return "starting";
  if (phase.DesiredDuration <= 0) return "unknown";
  return std::to_string(progressShare(elapsed, phase.DesiredDuration)) + "% of " + FormatTimeRemaining(desired);
}

Result<std::int32_t> StringToSeconds(std::string_view durString) {
  // ParseDuration decides what is a duration text; its value is summed apart.
  std::optional<Duration> duration =
      ParseDuration(durString).ok() ? sumInDoublePrecision(durString) : std::nullopt;
  if (duration) {
    // Integer division truncates toward zero, as whole seconds of a duration should.
    Duration seconds = *duration / Second;
    // Past about 68 years the seconds have no int32 value; wrapping would turn a long
    // phase into a negative or short one, so such a text is refused like any bad one.
    if (seconds >= std::numeric_limits<std::int32_t>::min() && seconds <= std::numeric_limits<std::int32_t>::max()) {
      return {static_cast<std::int32_t>(seconds), std::nullopt};
    }
  } else {
    std::int32_t plain = 0;
    if (parsePlainSeconds(durString, plain)) return {plain, std::nullopt};
  }
  return Result<std::int32_t>::failure("Invalid duration " + VisibleOneLine(durString), -1);
}

}  // namespace util
