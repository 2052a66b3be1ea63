/*
 * Checks the reader for the service's date-time text and the time-left calculation built on it.
 * ParseTimeText turns the text into an Instant of whole seconds since 0001-01-01 UTC plus
 * nanoseconds. Sub and Add combine Instants with nanosecond util::Duration values, and results
 * saturate at that type's limits. GetTimeRemaining finds the current phase in a DeploySummary,
 * parses its start time and subtracts the clock's now from start plus desired duration. The
 * TimeLeft fixture fixes that clock through util::SetNowForTesting and resets it after each test,
 * and expected values come from utcSeconds rather than the parser.
 */
#include <gtest/gtest.h>

#include <limits>

#include "model/time_left.h"

namespace model {
namespace {

constexpr std::int64_t kUnixEpochSeconds = 62135596800;  // 1970-01-01 since 0001-01-01

// Seconds since year 1 of a UTC date-time, computed independently of the reader.
std::int64_t utcSeconds(int y, int mo, int d, int h, int mi, int s) {
  // Days before each month of a common year, indexed by month minus one.
  static const int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  auto leap = [](int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; };
  std::int64_t days = 0;
  for (int year = 1; year < y; ++year) days += leap(year) ? 366 : 365;
  // A day of 0, or one past the month's end, simply carries over. For example, 2024-02-30 gives 31
  // + 0 + 29 = 60, and 2024-03-01 gives 59 + 1 + 0 = 60, the same day.
  days += kDaysBefore[mo - 1] + (mo > 2 && leap(y) ? 1 : 0) + (d - 1);
  return ((days * 24 + h) * 60 + mi) * 60 + s;
}

// Accepted: a four-digit year; two-digit month, day, minute and second; an hour of one or two
// digits; upper-case T and Z or a colon offset; 1 to 9 fraction digits. The offset is subtracted,
// so 14:00+02:00 and 09:30-02:30 both equal 12:00Z. The day is not checked against the month's
// length.
TEST(ParseTimeText, ReadsTheServiceForm) {
  struct Case {
    const char* text;
    std::int64_t seconds;
    std::int32_t nanos;
  };
  const Case cases[] = {
      {"0001-01-01T00:00:00Z", 0, 0},
      {"1970-01-01T00:00:00Z", kUnixEpochSeconds, 0},
      {"2024-03-05T12:00:00Z", utcSeconds(2024, 3, 5, 12, 0, 0), 0},
      {"2024-03-05T14:00:00+02:00", utcSeconds(2024, 3, 5, 12, 0, 0), 0},
      {"2024-03-05T09:30:00-02:30", utcSeconds(2024, 3, 5, 12, 0, 0), 0},
      {"2024-03-05T12:00:00.5Z", utcSeconds(2024, 3, 5, 12, 0, 0), 500000000},
      {"2024-03-05T12:00:00.000000001Z", utcSeconds(2024, 3, 5, 12, 0, 0), 1},
      {"2024-03-05T12:00:00.123456789+00:00", utcSeconds(2024, 3, 5, 12, 0, 0), 123456789},
      {"2024-03-05T7:08:09Z", utcSeconds(2024, 3, 5, 7, 8, 9), 0},
      {"2024-12-31T23:59:59Z", utcSeconds(2024, 12, 31, 23, 59, 59), 0},
      // The day is not held to its month: it counts on past the end, and 00 is the
      // last day of the month before.
      {"2023-02-30T00:00:00Z", utcSeconds(2023, 3, 2, 0, 0, 0), 0},
      {"2024-02-30T00:00:00Z", utcSeconds(2024, 3, 1, 0, 0, 0), 0},
      {"2024-04-31T00:00:00Z", utcSeconds(2024, 5, 1, 0, 0, 0), 0},
      {"2024-03-00T00:00:00Z", utcSeconds(2024, 2, 29, 0, 0, 0), 0},
      {"2024-01-00T06:00:00Z", utcSeconds(2023, 12, 31, 6, 0, 0), 0},
      {"9999-12-31T23:59:59.999999999Z", utcSeconds(9999, 12, 31, 23, 59, 59), 999999999},
  };
  for (const Case& c : cases) {
    util::Result<Instant> got = ParseTimeText(c.text);
    ASSERT_FALSE(got.err) << c.text << ": " << got.err.value_or("");
    EXPECT_EQ(got.value.seconds, c.seconds) << c.text;
    EXPECT_EQ(got.value.nanos, c.nanos) << c.text;
  }
}

// Refused: lower-case t or z, an offset without a colon or minutes, ten fraction digits, a dot
// with no digits, a missing seconds or zone part, wrong digit counts, month 0 or 13, day 32, hour
// 24, minute or second 60, surrounding blanks, trailing text and zone names.
TEST(ParseTimeText, RefusesEveryOtherForm) {
  const char* const cases[] = {
      "",
      "2024-03-05 12:00:00Z",
      "2024-03-05t12:00:00Z",
      "2024-03-05T12:00:00z",
      "2024-03-05T12:00:00+0200",
      "2024-03-05T12:00:00+02",
      "2024-03-05T12:00:00.1234567890Z",
      "2024-03-05T12:00:00.Z",
      "2024-03-05T12:00:00",
      "2024-03-05T12:00Z",
      "24-03-05T12:00:00Z",
      "12024-03-05T12:00:00Z",
      "2024-3-05T12:00:00Z",
      "2024-03-5T12:00:00Z",
      "2024-03-05T123:00:00Z",
      "2024-03-05T12:0:00Z",
      "2024-03-05T12:00:0Z",
      "2024-13-05T12:00:00Z",
      "2024-00-05T12:00:00Z",
      "2024-03-32T12:00:00Z",
      "2024-03-05T24:00:00Z",
      "2024-03-05T12:60:00Z",
      "2024-03-05T12:00:60Z",
      " 2024-03-05T12:00:00Z",
      "2024-03-05T12:00:00Z ",
      "2024-03-05T12:00:00ZZ",
      "2024-03-05T12:00:00+02:00:00",
      "2024-03-05T12:00:00 +02:00",
      "2024-03-05T12:00:00*02:00",
      "+024-03-05T12:00:00Z",
      "2024-03-05T12:00:00UTC",
  };
  for (const char* text : cases) {
    util::Result<Instant> got = ParseTimeText(text);
    EXPECT_TRUE(got.err) << text;
  }
}

// A layout mismatch quotes the input, the layout text and the unparsed remainder. A range fault or
// trailing text uses a shorter form without the layout.
TEST(ParseTimeText, ErrorTextsNameTheFault) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"2024-03-05 12:00:00Z",
       R"(parsing time "2024-03-05 12:00:00Z" as "2006-01-02T15:04:05.999999999Z07:00": cannot parse " 12:00:00Z" as "T")"},
      {"2024-03-05T12:00:00z",
       R"(parsing time "2024-03-05T12:00:00z" as "2006-01-02T15:04:05.999999999Z07:00": cannot parse "z" as "Z07:00")"},
      {"", R"(parsing time "" as "2006-01-02T15:04:05.999999999Z07:00": cannot parse "" as "2006")"},
      {"2024-13-05T12:00:00Z", R"(parsing time "2024-13-05T12:00:00Z": month out of range)"},
      {"2024-03-05T12:00:00Zx", R"(parsing time "2024-03-05T12:00:00Zx": extra text: "x")"},
  };
  for (const Case& c : cases) {
    util::Result<Instant> got = ParseTimeText(c.text);
    ASSERT_TRUE(got.err) << c.text;
    EXPECT_EQ(*got.err, c.want);
  }
}

TEST(InstantArithmetic, SubAddAndClamp) {
  const Instant epoch = InstantFromUnixNanos(0);
  EXPECT_EQ(epoch.seconds, kUnixEpochSeconds);
  EXPECT_EQ(epoch.nanos, 0);
  const Instant before = InstantFromUnixNanos(-1);
  EXPECT_EQ(before.seconds, kUnixEpochSeconds - 1);
  EXPECT_EQ(before.nanos, 999999999);
  EXPECT_EQ(Sub(epoch, before), 1);
  EXPECT_EQ(Sub(before, epoch), -1);

  const Instant t = Add(epoch, -1500 * util::Millisecond);
  EXPECT_EQ(t.seconds, kUnixEpochSeconds - 2);
  EXPECT_EQ(t.nanos, 500000000);
  EXPECT_EQ(Sub(t, epoch), -1500 * util::Millisecond);

  // About 292 years is the most a duration holds.
  const Instant far = ParseTimeText("9999-01-01T00:00:00Z").value;
  EXPECT_EQ(Sub(far, kZeroInstant), std::numeric_limits<util::Duration>::max());
  EXPECT_EQ(Sub(kZeroInstant, far), std::numeric_limits<util::Duration>::min());
  const Instant y2262 = ParseTimeText("2262-04-11T23:47:16.854775807Z").value;
  EXPECT_EQ(Sub(y2262, epoch), std::numeric_limits<util::Duration>::max());
  const Instant y2262Past = ParseTimeText("2262-04-11T23:47:16.854775808Z").value;
  EXPECT_EQ(Sub(y2262Past, epoch), std::numeric_limits<util::Duration>::max());
  const Instant y1677 = ParseTimeText("1677-09-21T00:12:43.145224192Z").value;
  EXPECT_EQ(Sub(y1677, epoch), std::numeric_limits<util::Duration>::min());
  const Instant y1677Later = ParseTimeText("1677-09-21T00:12:43.145224193Z").value;
  EXPECT_EQ(Sub(y1677Later, epoch), std::numeric_limits<util::Duration>::min() + 1);
}

class TimeLeft : public ::testing::Test {
 protected:
  // Resets the fake clock so later tests see the real one.
  void TearDown() override { util::SetNowForTesting(nullptr); }

  // Fixes the clock at a UTC time of 2024-03-05.
  static void setClock(int h, int mi, int s) {
    // Subtracts kUnixEpochSeconds before scaling to nanoseconds, giving the Unix-based time the
    // fake clock returns.
    const util::UnixNanos now = (utcSeconds(2024, 3, 5, h, mi, s) - kUnixEpochSeconds) * util::Second;
    util::SetNowForTesting([now] { return now; });
  }

  // A finished phase 1 comes before the current phase's entry, so the lookup must match by id
  // rather than take the first element.
  static DeploySummary summaryAt(Phase current, const char* start, PhaseDuration desired) {
    DeploySummary s;
    s.Id = "dep-1";
    s.CurrentPhase = current;
    s.Phases = {{1, "2024-03-05T11:00:00Z", "2024-03-05T11:10:00Z", 600}, {current, start, "", desired}};
    return s;
  }
};

// Time left is start plus desired seconds minus now: an end at 12:05 seen at 12:06 gives -60 s. A
// fractional start adds its 500 ms. The 32-bit desired limits stay exact in nanoseconds, while a
// start in year 9999 or year 1 saturates at the Duration limits.
TEST_F(TimeLeft, IsTheExpectedEndMinusNow) {
  struct Case {
    const char* start;
    PhaseDuration desired;
    int h, mi, s;
    util::Duration want;
  };
  const Case cases[] = {
      {"2024-03-05T12:00:00Z", 300, 12, 2, 0, 180 * util::Second},
      {"2024-03-05T12:00:00Z", 300, 12, 6, 0, -60 * util::Second},
      {"2024-03-05T14:00:00+02:00", 300, 12, 2, 0, 180 * util::Second},
      {"2024-03-05T14:00:00+02:00", 300, 12, 6, 0, -60 * util::Second},
      {"2024-03-05T12:00:00.5Z", 300, 12, 2, 0, 180 * util::Second + 500 * util::Millisecond},
      {"2024-03-05T12:00:00Z", 0, 12, 0, 0, 0},
      {"2024-03-05T12:00:00Z", 0, 12, 0, 30, -30 * util::Second},
      {"2024-03-05T12:00:00Z", 2147483647, 12, 0, 0, 2147483647LL * util::Second},
      {"2024-03-05T12:00:00Z", -2147483647 - 1, 12, 0, 0, (-2147483647LL - 1) * util::Second},
      {"9999-12-31T23:59:59Z", 0, 12, 0, 0, std::numeric_limits<util::Duration>::max()},
      {"0001-01-01T00:00:00Z", 0, 12, 0, 0, std::numeric_limits<util::Duration>::min()},
  };
  for (const Case& c : cases) {
    setClock(c.h, c.mi, c.s);
    util::Result<util::Duration> got = GetTimeRemaining(summaryAt(2, c.start, c.desired));
    EXPECT_FALSE(got.err) << c.start << ": " << got.err.value_or("");
    EXPECT_EQ(got.value, c.want) << c.start << " +" << c.desired;
  }
}

// Two entries carry id 2; the earlier one (desired 20) wins over the later 99, whatever their
// position relative to other ids.
TEST_F(TimeLeft, FindsTheCurrentPhaseByIdWhereverItStands) {
  setClock(12, 0, 0);
  DeploySummary s;
  s.CurrentPhase = 2;
  s.Phases = {{3, "2024-03-05T12:00:00Z", "", 30}, {2, "2024-03-05T12:00:00Z", "", 20},
              {1, "2024-03-05T12:00:00Z", "", 10}, {2, "2024-03-05T12:00:00Z", "", 99}};
  util::Result<PhaseSummary> phase = GetCurrentPhaseSummary(s);
  ASSERT_FALSE(phase.err);
  EXPECT_EQ(phase.value.DesiredDuration, 20);
  EXPECT_EQ(GetTimeRemaining(s).value, 20 * util::Second);
}

// With no entry for the current id, both functions return the same error, naming the phase, or
// "Phase(n)" outside the five, with a default value.
TEST_F(TimeLeft, ReportsAMissingPhaseByName) {
  setClock(12, 0, 0);
  struct Case {
    Phase current;
    const char* want;
  };
  const Case cases[] = {
      {0, "Could not get phase summary with phase (Initial)"},
      {4, "Could not get phase summary with phase (Final)"},
      {9, "Could not get phase summary with phase (Phase(9))"},
  };
  for (const Case& c : cases) {
    DeploySummary s;
    s.CurrentPhase = c.current;
    s.Phases = {{1, "2024-03-05T12:00:00Z", "", 10}};
    util::Result<PhaseSummary> phase = GetCurrentPhaseSummary(s);
    ASSERT_TRUE(phase.err);
    EXPECT_EQ(*phase.err, c.want);
    EXPECT_EQ(phase.value.Id, 0);
    EXPECT_EQ(phase.value.StartTime, "");
    util::Result<util::Duration> left = GetTimeRemaining(s);
    ASSERT_TRUE(left.err);
    EXPECT_EQ(*left.err, c.want);
    EXPECT_EQ(left.value, 0);
  }
}

// The error names the phase, the deployment id and the raw start text, then appends
// ParseTimeText's own message unchanged, which the last check confirms by parsing the text again.
TEST_F(TimeLeft, ReportsAnUnreadableStartTime) {
  setClock(12, 0, 0);
  const char* const starts[] = {"", "2024-03-05 12:00:00Z", "2024-03-05T12:00:00z", "2024-03-05T14:00:00+0200",
                                "2024-03-05T12:00:00.1234567890Z"};
  for (const char* start : starts) {
    util::Result<util::Duration> got = GetTimeRemaining(summaryAt(2, start, 300));
    ASSERT_TRUE(got.err) << start;
    EXPECT_EQ(got.value, 0);
    const std::string prefix = std::string("Error in GetTimeRemaining parsing current phase summary (Test) for "
                                           "deployment (dep-1) with startime value of (") +
                               start + "): ";
    EXPECT_EQ(got.err->substr(0, prefix.size()), prefix);
    EXPECT_EQ(got.err->substr(prefix.size()), *ParseTimeText(start).err);
  }
}

}  // namespace
}  // namespace model
