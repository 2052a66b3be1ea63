#include <gtest/gtest.h>

#include "util/duration.h"

namespace util {
namespace {

TEST(ParseDuration, AcceptsTheUnitSyntax) {
  struct Case {
    const char* text;
    Duration want;
  };
  const Case cases[] = {
      {"0", 0},
      {"-0", 0},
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
  };
  for (const Case& c : cases) {
    Result<Duration> got = ParseDuration(c.text);
    EXPECT_FALSE(got.err) << c.text << ": " << got.err.value_or("");
    EXPECT_EQ(got.value, c.want) << c.text;
  }
}

TEST(ParseDuration, RefusesWithTheConventionalTexts) {
  struct Case {
    const char* text;
    const char* want;
  };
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
  };
  for (const Case& c : cases) {
    Result<Duration> got = ParseDuration(c.text);
    ASSERT_TRUE(got.err) << c.text;
    EXPECT_EQ(*got.err, c.want);
  }
}

TEST(FormatDuration, WritesHoursMinutesSecondsAndSmallUnits) {
  struct Case {
    Duration d;
    const char* want;
  };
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
      {-90 * Second, "-1m30s"},
      {-9223372036854775807LL - 1, "-2562047h47m16.854775808s"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.d), c.want) << c.d;
}

}  // namespace
}  // namespace util
