// The service's time texts (RFC 3339 with an optional fraction) and instant arithmetic.
#include <limits>
#include <string>

#include "model/time_left.h"

#include "util/ascii.h"

namespace model {
namespace {

constexpr std::string_view kLayout = "2006-01-02T15:04:05.999999999Z07:00";
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;
// Days from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochDays = 719'162;

// Days since 1970-01-01 of a proleptic Gregorian date whose day is 1..31 (H. Hinnant's
// days_from_civil).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

class TimeTextReader {
 public:
  explicit TimeTextReader(std::string_view text) : text_(text), rest_(text) {}

  util::Result<Instant> read() {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, nanos = 0;
    std::int64_t offsetSeconds = 0;
    // Each element is checked for its range as soon as it is read, so the first fault
    // in reading order is the one reported.
    if (!fixedDigits(4, "2006", year) || !literal('-')) return failure();
    if (!fixedDigits(2, "01", month)) return failure();
    if (month < 1 || month > 12) return rangeFailure(": month out of range");
    if (!literal('-') || !fixedDigits(2, "02", day)) return failure();
    if (day > 31) return rangeFailure(": day out of range");
    if (!literal('T') || !hourDigits(hour)) return failure();
    if (hour > 23) return rangeFailure(": hour out of range");
    if (!literal(':') || !fixedDigits(2, "04", minute)) return failure();
    if (minute > 59) return rangeFailure(": minute out of range");
    if (!literal(':') || !fixedDigits(2, "05", second)) return failure();
    if (second > 59) return rangeFailure(": second out of range");
    fraction(nanos);
    if (!zone(offsetSeconds)) return failure();
    if (!rest_.empty()) return rangeFailure(": extra text: \"" + std::string(rest_) + "\"");

    // A day past the month's end counts on into the next month; day 0 is the last
    // day of the month before.
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), 1) + (day - 1) + kUnixEpochDays;
    Instant instant;
    instant.seconds = days * kSecondsPerDay + hour * 3600 + minute * 60 + second - offsetSeconds;
    instant.nanos = nanos;
    return {instant, std::nullopt};
  }

 private:
  bool fail(std::string_view element) {
    failedElement_ = element;
    return false;
  }

  util::Result<Instant> failure() const {
    return util::Result<Instant>::failure("parsing time \"" + std::string(text_) + "\" as \"" +
                                          std::string(kLayout) + "\": cannot parse \"" + std::string(rest_) +
                                          "\" as \"" + std::string(failedElement_) + "\"");
  }

  util::Result<Instant> rangeFailure(const std::string& message) const {
    return util::Result<Instant>::failure("parsing time \"" + std::string(text_) + "\"" + message);
  }


  bool fixedDigits(std::size_t count, std::string_view element, int& value) {
    if (rest_.size() < count) return fail(element);
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!util::IsAsciiDigit(rest_[i])) return fail(element);
      value = value * 10 + (rest_[i] - '0');
    }
    rest_.remove_prefix(count);
    return true;
  }

  // The hour may have one digit or two.
  bool hourDigits(int& value) {
    if (rest_.empty() || !util::IsAsciiDigit(rest_[0])) return fail("15");
    std::size_t count = rest_.size() > 1 && util::IsAsciiDigit(rest_[1]) ? 2 : 1;
    return fixedDigits(count, "15", value);
  }

  bool literal(char c) {
    if (rest_.empty() || rest_[0] != c) return fail(std::string_view(&kLayout[kLayout.find(c)], 1));
    rest_.remove_prefix(1);
    return true;
  }

  // "." and one to nine digits; anything else leaves the text for the zone to refuse.
  void fraction(int& nanos) {
    if (rest_.size() < 2 || rest_[0] != '.' || !util::IsAsciiDigit(rest_[1])) return;
    std::size_t digits = 0;
    nanos = 0;
    while (digits < 9 && digits + 1 < rest_.size() && util::IsAsciiDigit(rest_[digits + 1])) {
      nanos = nanos * 10 + (rest_[digits + 1] - '0');
      ++digits;
    }
    for (std::size_t i = digits; i < 9; ++i) nanos *= 10;
    rest_.remove_prefix(1 + digits);
  }

  // "Z", or a sign, two digits of hours, ":" and two digits of minutes.
  bool zone(std::int64_t& offsetSeconds) {
    constexpr std::string_view kZone = "Z07:00";
    if (!rest_.empty() && rest_[0] == 'Z') {
      rest_.remove_prefix(1);
      return true;
    }
    if (rest_.size() < 6 || (rest_[0] != '+' && rest_[0] != '-') || rest_[3] != ':' || !util::IsAsciiDigit(rest_[1]) ||
        !util::IsAsciiDigit(rest_[2]) || !util::IsAsciiDigit(rest_[4]) || !util::IsAsciiDigit(rest_[5])) {
      return fail(kZone);
    }
    const int hours = (rest_[1] - '0') * 10 + (rest_[2] - '0');
    const int minutes = (rest_[4] - '0') * 10 + (rest_[5] - '0');
    offsetSeconds = (hours * 60 + minutes) * 60;
    if (rest_[0] == '-') offsetSeconds = -offsetSeconds;
    rest_.remove_prefix(6);
    return true;
  }

  std::string_view text_;
  std::string_view rest_;
  std::string_view failedElement_;
};

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

util::Result<Instant> ParseTimeText(std::string_view text) { return TimeTextReader(text).read(); }

Instant InstantFromUnixNanos(util::UnixNanos nanos) {
  const std::int64_t unixSeconds = floorDiv(nanos, kNanosPerSecond);
  Instant instant;
  instant.seconds = unixSeconds + kUnixEpochDays * kSecondsPerDay;
  instant.nanos = static_cast<std::int32_t>(nanos - unixSeconds * kNanosPerSecond);
  return instant;
}

util::Duration Sub(const Instant& a, const Instant& b) {
  constexpr util::Duration kMax = std::numeric_limits<util::Duration>::max();
  constexpr util::Duration kMin = std::numeric_limits<util::Duration>::min();
  // Seconds of instants within years 0..9999 never overflow their difference.
  std::int64_t seconds = a.seconds - b.seconds;
  std::int64_t nanos = static_cast<std::int64_t>(a.nanos) - b.nanos;
  // With both parts of one sign, an overflow of either step is an overflow of the sum.
  if (seconds < 0 && nanos > 0) {
    ++seconds;
    nanos -= kNanosPerSecond;
  } else if (seconds > 0 && nanos < 0) {
    --seconds;
    nanos += kNanosPerSecond;
  }
  util::Duration whole = 0;
  util::Duration result = 0;
  if (__builtin_mul_overflow(seconds, kNanosPerSecond, &whole) || __builtin_add_overflow(whole, nanos, &result)) {
    return seconds < 0 ? kMin : kMax;
  }
  return result;
}

Instant Add(const Instant& t, util::Duration d) {
  Instant out;
  out.seconds = t.seconds + d / kNanosPerSecond;
  std::int64_t nanos = static_cast<std::int64_t>(t.nanos) + d % kNanosPerSecond;
  if (nanos < 0) {
    nanos += kNanosPerSecond;
    --out.seconds;
  } else if (nanos >= kNanosPerSecond) {
    nanos -= kNanosPerSecond;
    ++out.seconds;
  }
  out.nanos = static_cast<std::int32_t>(nanos);
  return out;
}

}  // namespace model
