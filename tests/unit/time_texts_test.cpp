#include <gtest/gtest.h>

#include <limits>

#include "util/time_texts.h"

namespace util {
namespace {

constexpr Duration kMinDuration = std::numeric_limits<Duration>::min();
constexpr Duration kMaxDuration = std::numeric_limits<Duration>::max();

TEST(FormatTimeRemaining, ChoosesTheUnitOnTheUnroundedValueAndRoundsHalfToEven) {
  struct Case {
    Duration duration;
    const char* want;
  };
  const Case cases[] = {
      {0, "0s"},
      {400 * Millisecond, "0s"},
      {1500 * Millisecond, "2s"},
      {2500 * Millisecond, "2s"},
      {500 * Millisecond, "0s"},
      {45700 * Millisecond, "46s"},
      {59500 * Millisecond, "60s"},
      {60 * Second, "1m"},
      {89 * Second, "1m"},
      {90 * Second, "2m"},
      {150 * Second, "2m"},
      {151 * Second, "3m"},
      {210 * Second, "4m"},
      {270 * Second, "4m"},
      {300 * Second, "5m"},
      {900 * Second, "15m"},
      {63 * Minute, "1.1h"},
      {75 * Minute, "1.2h"},
      {59 * Minute + 59 * Second, "60m"},
      {60 * Minute, "1.0h"},
      {61 * Minute + 30 * Second, "1.0h"},
      {90 * Minute, "1.5h"},
      {2 * Hour, "2.0h"},
      {23 * Hour + 59 * Minute + 59 * Second, "24.0h"},
      {24 * Hour, "24h"},
      {24 * Hour + 30 * Minute, "24h"},
      {25 * Hour, "25h"},
      {36 * Hour, "36h"},
      {168 * Hour, "168h"},
      {-400 * Millisecond, "-0s"},
      {-30 * Second, "-30s"},
      {-90 * Second, "-2m"},
      {-90 * Minute, "-1.5h"},
      {69 * Minute, "1.1h"},
      {165 * Minute, "2.8h"},
      // Just under a minute in magnitude stays in seconds even when it prints as 60.
      {-59500 * Millisecond, "-60s"},
      // The extremes of the duration range do not overflow.
      {kMaxDuration, "2562048h"},
      {kMinDuration, "-2562048h"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTimeRemaining(c.duration), c.want) << c.duration << "ns";
}

TEST(StringToSeconds, ReadsDurationsOrPlainSeconds) {
  struct Case {
    const char* text;
    std::int32_t want;
  };
  const Case cases[] = {
      {"300s", 300},
      {"900", 900},
      {"1.5m", 90},
      {"1h30m", 5400},
      {"5.5h", 19800},
      {"1.9s", 1},
      {"500ms", 0},
      {"-1.9s", -1},  // truncated toward zero, not floored
      {"-5s", -5},
      {"-5", -5},
      {"+7", 7},
      {"0", 0},
      {"-0", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483648},
      {"596523h14m7s", 2147483647},
      {"-596523h14m8s", -2147483648},
  };
  for (const Case& c : cases) {
    Result<std::int32_t> got = StringToSeconds(c.text);
    EXPECT_FALSE(got.err) << c.text << ": " << got.err.value_or("");
    EXPECT_EQ(got.value, c.want) << c.text;
  }
}

TEST(StringToSeconds, RefusesOtherTextsWithMinusOne) {
  const char* texts[] = {
      "",          "5 min",     "1H",   "2147483648", "-2147483649", "+",  "-", "1e3", "1_000", " 5", "5 ",
      "0x10",      "5s ",       "++5",
      "596523h14m8s",    // one second past the int32 range of seconds
      "-596523h14m9s",   // one second below it
      "2562047h",        // a valid duration, but about 292 years of seconds
  };
  for (const char* text : texts) {
    Result<std::int32_t> got = StringToSeconds(text);
    ASSERT_TRUE(got.err) << text;
    EXPECT_EQ(*got.err, std::string("Invalid duration ") + text);
    EXPECT_EQ(got.value, -1) << text;
  }
}

}  // namespace
}  // namespace util
