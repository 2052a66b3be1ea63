/*
 * Table-driven tests of util::ParseDuration and util::FormatDuration, with Duration counted in
 * nanoseconds ({"10ns", 10}). Each case gives a text or a count and compares the result with an
 * expected value or an exact error text. The tables cover signs, fractions, unit groups that add
 * up, and both ends of the signed 64-bit range.
 */
#include <gtest/gtest.h>

#include "util/duration.h"

namespace util {
namespace {

TEST(ParseDuration, AcceptsTheUnitSyntax) {
  struct Case {
    const char* text;
    Duration want;
  };
  // Unit groups add up ("1s1s" is 2s). The two byte spellings after "500" parse like "us".
  // "2562047h47m16.854775807s" is exactly 9223372036854775807ns, the largest value accepted.
  const Case cases[] = {
      {"0", 0},
      {"-0", 0},
      {"0.92233720368547758089h", 3320413933267},  // fraction digits past the range only stop adding precision
      {"+0", 0},
      {"55s", 55 * Second},
      {"1.5h", 90 * Minute},
      {"1h30m", 90 * Minute},
      {"-5s", -5 * Second},
      {"+7s", 7 * Second},
      {"1.5ms", 1500 * Microsecond},
      {"500us", 500 * Microsecond},
      {"500\xC2\xB5s", 500 * Microsecond},
      {"500\xCE\xBCs", 500 * Microsecond},
      {"10ns", 10},
      {".5s", 500 * Millisecond},
      {"1.s", Second},
      {"1s1s", 2 * Second},
      {"2562047h47m16.854775807s", 9223372036854775807LL},
      {"9223372036854775807ns", 9223372036854775807LL},
      {"-9223372036854775807ns", -9223372036854775807LL},
      {"1h1m1s1ms1us1ns", Hour + Minute + Second + Millisecond + Microsecond + 1},
      {"0.000000001s", 1},
      {"0.0000000009s", 0},  // fractions below a nanosecond are dropped
      {"1.0000000000000000000001h", Hour},  // long fractions only stop gaining precision
      {"0h0m0s", 0},
      {"-1.5m", -90 * Second},
  };
  for (const Case& c : cases) {
    Result<Duration> got = ParseDuration(c.text);
    EXPECT_FALSE(got.err) << c.text << ": " << got.err.value_or("");
    // A parse error must leave the value at zero, or the case fails here as well as on the line
    // above.
    EXPECT_EQ(got.value, c.want) << c.text;
  }
}

TEST(ParseDuration, RefusesWithTheConventionalTexts) {
  struct Case {
    const char* text;
    const char* want;
  };
  // The overflow cases are refused: a single group past the maximum ("2562048h"), a fraction that
  // pushes past it ("2562047.99h"), and a sum past it ("...807ns1ns"). "-9223372036854775808ns" is
  // refused although FormatDuration writes that value. Bytes that are not printable are escaped in
  // both the unit and the echoed text.
  const Case cases[] = {
      {"", "time: invalid duration "},
      {"abc", "time: invalid duration abc"},
      {"90", "time: missing unit in duration 90"},
      {"1H", "time: unknown unit H in duration 1H"},
      {"5 min", "time: unknown unit  min in duration 5 min"},
      {".s", "time: invalid duration .s"},
      {"-", "time: invalid duration -"},
      {"9999999999999999999s", "time: invalid duration 9999999999999999999s"},
      {"2562048h", "time: invalid duration 2562048h"},
      {"2562047.99h", "time: invalid duration 2562047.99h"},  // the fraction overflows
      {"9223372036854775807ns1ns", "time: invalid duration 9223372036854775807ns1ns"},
      {"9223372036854775808ns", "time: invalid duration 9223372036854775808ns"},
      {"-9223372036854775808ns", "time: invalid duration -9223372036854775808ns"},
      {"+", "time: invalid duration +"},
      {"00", "time: missing unit in duration 00"},
      {".5", "time: missing unit in duration .5"},
      {"1.5.5s", "time: missing unit in duration 1.5.5s"},
      {"1s.", "time: invalid duration 1s."},
      {"s", "time: invalid duration s"},
      {"1e3s", "time: unknown unit e in duration 1e3s"},
      {"1sm", "time: unknown unit sm in duration 1sm"},
      {"1S", "time: unknown unit S in duration 1S"},
      // The user's text is shown in its visible form.
      {"1\xC2s", "time: unknown unit \\xc2s in duration 1\\xc2s"},
      {"1\x1b[2J", "time: unknown unit \\x1b[ in duration 1\\x1b[2J"},
      {"\xe2\x80\xae" "5s", "time: invalid duration \\u202e5s"},
      {"5\n", "time: unknown unit \\n in duration 5\\n"},
  };
  for (const Case& c : cases) {
    Result<Duration> got = ParseDuration(c.text);
    // ASSERT rather than EXPECT, so *got.err below is never read from an empty optional.
    ASSERT_TRUE(got.err) << c.text;
    EXPECT_EQ(*got.err, c.want);
  }
}

TEST(FormatDuration, WritesHoursMinutesSecondsAndSmallUnits) {
  struct Case {
    Duration d;
    const char* want;
  };
  // Below a second the largest unit that keeps a whole part is chosen, so 1001 becomes "1.001"
  // plus the micro unit. From a minute up, zero parts are kept ("1m0s"), and hours are never
  // grouped into days ("100h0m0s"). The most negative count formats with magnitude ...808.
  const Case cases[] = {
      {0, "0"},
      {55 * Second, "55s"},
      {Minute, "1m0s"},
      {70 * Second, "1m10s"},
      {90 * Minute, "1h30m0s"},
      {Hour, "1h0m0s"},
      {2500 * Millisecond, "2.5s"},
      {1500 * Microsecond, "1.5ms"},
      {500 * Microsecond, "500\xC2\xB5s"},
      {7, "7ns"},
      {-1, "-1ns"},
      {1001, "1.001\xC2\xB5s"},
      {Millisecond, "1ms"},
      {Second + 1, "1.000000001s"},
      {59 * Minute + 59 * Second, "59m59s"},
      {100 * Hour, "100h0m0s"},
      {9223372036854775807LL, "2562047h47m16.854775807s"},
      {-90 * Second, "-1m30s"},
      {-9223372036854775807LL - 1, "-2562047h47m16.854775808s"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.d), c.want) << c.d;
}

}  // namespace
}  // namespace util
