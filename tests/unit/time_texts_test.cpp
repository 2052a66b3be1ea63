/*
 * Pins how durations and phase timing become display text: FormatTimeRemaining for a signed
 * nanosecond Duration, StringToSeconds for user input, and the phase views
 * GetTimeRemainingMessage2 and PhaseStatusIndicator. The phase tests build summaries and
 * deployment records with five phases of 300 s each, fix the clock through
 * display_fixtures::FixedClock relative to kNoonNanos, and read the texts with colours both on and
 * off. Start times are given as text and the clock as nanoseconds, so kNoon and kNoonNanos must
 * name the same instant.
 */
#include <gtest/gtest.h>

#include <limits>

#include "display_fixtures.h"
#include "host/terminal.h"
#include "model/phases.h"
#include "display/time_texts.h"

namespace util {
namespace {

using display_fixtures::ColorsOn;

// The limits of Duration, used to show the formatter's output at both ends of the range.
constexpr Duration kMinDuration = std::numeric_limits<Duration>::min();
constexpr Duration kMaxDuration = std::numeric_limits<Duration>::max();

TEST(FormatTimeRemaining, ChoosesTheUnitOnTheUnroundedValueAndRoundsHalfToEven) {
  struct Case {
    Duration duration;
    const char* want;
  };
  // Below a minute in magnitude the text is whole seconds, with halves going to even: 1.5 s gives
  // 2 and 2.5 s gives 2. Below an hour it is whole minutes: 90 s is 1.5 and gives 2m, 150 s is 2.5
  // and gives 2m. Below 24 h it is hours with one decimal: 75 min is 1.25 and gives 1.2h, 165 min
  // is 2.75 and gives 2.8h. From 24 h it is whole hours. A value that rounds up to the next
  // threshold keeps its unit, as 59m59s gives 60m.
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
  // A text with a unit is read as a duration and truncated toward zero to whole seconds, so 1.9s
  // gives 1 and 500ms gives 0. Digits with an optional sign are plain seconds. The result must fit
  // an int32, and 596523h14m7s is exactly 2147483647 s.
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
      // Each number is read as the nearest double before it is scaled, so nine
      // decimals of fraction on two billion seconds round up to the next second.
      {"2000000000.999999999s", 2000000001},
      {"-2000000000.999999999s", -2000000001},
      {"1000000000s1000000000.9999999999s", 2000000001},
      {".5m", 30},
      {"1.5m.5m", 120},
      // A number below the smallest double reads as nothing at all.
      {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001h3s",
       3},
  };
  for (const Case& c : cases) {
    Result<std::int32_t> got = StringToSeconds(c.text);
    EXPECT_FALSE(got.err) << c.text << ": " << got.err.value_or("");
    EXPECT_EQ(got.value, c.want) << c.text;
  }
}

TEST(StringToSeconds, RefusesOtherTextsWithMinusOne) {
  // Units are case-sensitive, and a blank anywhere refuses the text. Exponent, hex and
  // digit-separator forms are not read as numbers.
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
  // The user's text is shown in its visible form.
  EXPECT_EQ(StringToSeconds("5\x1b[2J").err, "Invalid duration 5\\x1b[2J");
}

// Every phase starts at noon; the clock is set relative to that start.
const char* const kNoon = "2026-01-15T12:00:00Z";
// Same instant as kNoon, in nanoseconds, so a clock set from it lines up with the parsed start
// times.
const UnixNanos kNoonNanos = display_fixtures::UtcNanos(2026, 1, 15, 12, 0, 0);

// A summary with one entry per phase, ids equal to positions; the current phase
// started at noon and should last 300 s.
model::DeploySummary summaryAt(model::Phase current, const std::string& status) {
  // Phase ids run from 0 to 4 at matching positions. Only the current phase gets a start time, so
  // the start of any other phase reads as empty.
  model::DeploySummary summary;
  summary.Id = "dep-1";
  summary.Status = status;
  summary.CurrentPhase = current;
  for (model::Phase id = 0; id <= 4; ++id) {
    model::PhaseSummary phase;
    phase.Id = id;
    phase.DesiredDuration = 300;
    if (id == current) phase.StartTime = kNoon;
    summary.Phases.push_back(phase);
  }
  return summary;
}

TEST(TimeRemainingCell, FollowsTheFiveCasesInOrder) {
  struct Case {
    const char* what;
    model::Phase current;
    std::string status;
    Duration left;  // time left in the phase, through the clock
    std::string plain;
    std::string colored;
  };
  const std::string warning = "\x1b[1;35mlong past\x1b[0m";
  // The clock is set to start + 300 s − left. Finished statuses (upper case only) and phase 0 give
  // an empty cell. Time still left, zero included, is formatted. Up to 60 s late, inclusive, reads
  // finishing; up to 3600 s late, overdue; beyond that, long past in the warning colour. A current
  // phase outside the list gives error.
  const Case cases[] = {
      {"initial phase", 0, "IN_PROGRESS", 270 * Second, "", ""},
      {"failed", 2, "FAILED", 270 * Second, "", ""},
      {"completed", 2, "COMPLETED", 270 * Second, "", ""},
      {"rolled back", 2, "ABORTED", 270 * Second, "", ""},
      {"rolling back", 2, "ABORTING", 270 * Second, "", ""},
      {"lower-case failed is not finished", 2, "failed", 270 * Second, "4m", "4m"},
      {"270 s left", 2, "IN_PROGRESS", 270 * Second, "4m", "4m"},
      {"paused, 45.7 s left", 1, "PAUSED", 45700 * Millisecond, "46s", "46s"},
      {"half a second left", 3, "IN_PROGRESS", 500 * Millisecond, "0s", "0s"},
      {"exactly on time", 2, "IN_PROGRESS", 0, "0s", "0s"},
      {"half a second late", 2, "IN_PROGRESS", -500 * Millisecond, "finishing", "finishing"},
      {"30 s late", 2, "IN_PROGRESS", -30 * Second, "finishing", "finishing"},
      {"exactly 60 s late", 2, "IN_PROGRESS", -60 * Second, "finishing", "finishing"},
      {"61 s late", 2, "IN_PROGRESS", -61 * Second, "overdue", "overdue"},
      {"exactly an hour late", 2, "IN_PROGRESS", -3600 * Second, "overdue", "overdue"},
      {"3601 s late", 2, "IN_PROGRESS", -3601 * Second, "long past", warning},
      {"phase beyond the list", 7, "IN_PROGRESS", 270 * Second, "error", "error"},
      {"negative phase", -1, "IN_PROGRESS", 270 * Second, "error", "error"},
  };
  // Only the long-past row differs between the two colour settings.
  for (bool on : {false, true}) {
    ColorsOn colors(on);
    for (const Case& c : cases) {
      // For example, 270 s left puts the clock at noon + 30 s, so 30 of the 300 s have passed.
      display_fixtures::FixedClock clock(kNoonNanos + 300 * Second - c.left);
      EXPECT_EQ(GetTimeRemainingMessage2(summaryAt(c.current, c.status)), on ? c.colored : c.plain)
          << c.what << ", colours " << on;
    }
  }
}

TEST(TimeRemainingCell, MarksCompletionByPositionButReadsTheTimeLeftById) {
  display_fixtures::FixedClock clock(kNoonNanos + 30 * Minute);  // 25 minutes late
  ColorsOn on(true);

  // Position 2 has a completion time, so the cell reads complete although the clock is 25 minutes
  // past the desired end.
  model::DeploySummary summary = summaryAt(2, "IN_PROGRESS");
  summary.Phases[2].CompletionTime = "2026-01-15T12:05:00Z";
  EXPECT_EQ(GetTimeRemainingMessage2(summary), "\x1b[1;32mcomplete\x1b[0m");

  // Listed out of order: position 2 holds phase 3, which is complete, so the cell says
  // so although phase 2 itself has not completed.
  model::DeploySummary shuffled = summaryAt(2, "IN_PROGRESS");
  // After the swap, position 2 holds the id-3 entry and position 3 holds the id-2 entry, which
  // keeps the start time that summaryAt gave phase 2.
  std::swap(shuffled.Phases[2], shuffled.Phases[3]);
  shuffled.Phases[2].CompletionTime = "2026-01-15T11:00:00Z";
  EXPECT_EQ(GetTimeRemainingMessage2(shuffled), "\x1b[1;32mcomplete\x1b[0m");

  // Position 2 not complete: the time left comes from the entry with id 2, wherever it is.
  shuffled.Phases[2].CompletionTime.clear();
  shuffled.Phases[3].DesiredDuration = 3600;  // the id-2 entry: 30 minutes left
  EXPECT_EQ(GetTimeRemainingMessage2(shuffled), "30m");
}

TEST(TimeRemainingCell, ShowsErrorWhenTheTimeLeftCannotBeWorkedOut) {
  display_fixtures::FixedClock clock(kNoonNanos);
  // Each summary breaks one thing the time left needs: an empty start, a start not written in the
  // T-separated form, no entry with the current id, or no entries at all.
  model::DeploySummary emptyStart = summaryAt(2, "IN_PROGRESS");
  emptyStart.Phases[2].StartTime.clear();
  model::DeploySummary badStart = summaryAt(2, "IN_PROGRESS");
  badStart.Phases[2].StartTime = "2026-01-15 12:00:00Z";
  model::DeploySummary noEntryWithTheId = summaryAt(2, "IN_PROGRESS");
  noEntryWithTheId.Phases[2].Id = 9;
  model::DeploySummary noPhases = summaryAt(1, "IN_PROGRESS");
  noPhases.Phases.clear();
  for (const model::DeploySummary& summary : {emptyStart, badStart, noEntryWithTheId, noPhases}) {
    EXPECT_EQ(GetTimeRemainingMessage2(summary), "error") << summary.Phases.size();
  }
}

// A record at phase `current`; every timed phase lasts 300 s unless a row says otherwise.
model::Deployment deploymentAt(model::Phase current) {
  // Unlike summaryAt, no phase gets a start time; each test sets the entry at position 2 itself.
  model::Deployment deployment;
  deployment.CurrentPhase = current;
  for (model::Phase id = 0; id <= 4; ++id) {
    model::PhaseInfo phase;
    phase.Id = id;
    phase.DesiredDuration = 300;
    deployment.Phases.push_back(phase);
  }
  return deployment;
}

TEST(PhaseStatusIndicator, DescribesProgressOfAPhaseUnderWay) {
  struct Case {
    Duration elapsed;
    std::int32_t desired;
    std::string want;
  };
  // The share is elapsed over desired, truncated to a whole percent and capped at 99. 126.999 s of
  // 300 s is 42.3% and gives 42; 1800 s of 900 s gives 99. An elapsed time of zero or less reads
  // starting, and a desired duration of zero or less reads unknown. The total is formatted like
  // FormatTimeRemaining, so 2147483647 s shows as 596523h.
  const Case cases[] = {
      {126 * Second, 300, "42% of 5m"},
      {126999 * Millisecond, 300, "42% of 5m"},
      {500 * Millisecond, 300, "0% of 5m"},
      {1, 300, "0% of 5m"},
      {1800 * Second, 900, "99% of 15m"},
      {299990 * Millisecond, 300, "99% of 5m"},
      {300 * Second, 300, "99% of 5m"},
      {150 * Second, 300, "50% of 5m"},
      {0, 300, "starting"},
      {-1 * Second, 300, "starting"},
      {126 * Second, 0, "unknown"},
      {126 * Second, -5, "unknown"},
      // Hundredfold elapsed seconds past the 32-bit range: the share stays a true share.
      {300LL * 24 * Hour, 900, "99% of 15m"},
      {300LL * 24 * Hour, std::numeric_limits<std::int32_t>::max(), "1% of 596523h"},
      {21474837 * Second, std::numeric_limits<std::int32_t>::max(), "1% of 596523h"},
      {21474836 * Second, std::numeric_limits<std::int32_t>::max(), "0% of 596523h"},
  };
  // In the last rows, 21474837 s times 100 is 2147483700, just over 2147483647, so the share is
  // 1%; 21474836 s gives 2147483600, just under it, so 0%.
  for (const Case& c : cases) {
    for (model::Phase current : {2, 3}) {  // under way, or passed without a completion time
      model::Deployment deployment = deploymentAt(current);
      deployment.Phases[2].StartTime = kNoon;
      deployment.Phases[2].DesiredDuration = c.desired;
      display_fixtures::FixedClock clock(kNoonNanos + c.elapsed);
      EXPECT_EQ(PhaseStatusIndicator(2, deployment), c.want) << c.elapsed << "ns of " << c.desired << "s";
    }
  }
}

TEST(PhaseStatusIndicator, DescribesCompletedAndComingPhasesAndMissingEntries) {
  struct Case {
    const char* what;
    model::Phase current;
    std::string start;
    std::string completion;
    std::int32_t desired;
    std::size_t entries;
    std::string want;
  };
  // A completed phase shows completion minus start: 302 s rounds to 5m, and 3690 s is 1.025 h,
  // shown as 1.0h. An unreadable start gives the largest duration and an unreadable completion the
  // most negative one. A completion time wins over a phase that is still ahead. A phase ahead
  // shows its desired seconds, and an empty start under way reads as the 99% cap. Too few entries
  // give No phase with the phase's name.
  const Case cases[] = {
      {"ran 302 s", 3, kNoon, "2026-01-15T12:05:02Z", 300, 5, "completed in 5m"},
      {"ran 3690 s", 3, kNoon, "2026-01-15T13:01:30Z", 300, 5, "completed in 1.0h"},
      {"completed, unreadable start", 3, "noon", "2026-01-15T12:05:02Z", 300, 5, "completed in 2562048h"},
      {"completed, unreadable completion", 3, kNoon, "soon", 300, 5, "completed in -2562048h"},
      {"completed mark wins over a phase ahead", 1, kNoon, "2026-01-15T12:05:02Z", 300, 5, "completed in 5m"},
      {"ahead, 900 s wanted", 1, "", "", 900, 5, "15m"},
      {"ahead, nothing wanted", 0, "", "", 0, 5, "0s"},
      {"under way, unreadable start", 2, "", "", 300, 5, "99% of 5m"},
      {"two entries", 2, kNoon, "", 300, 2, "No phase Test"},
      {"no entries", 2, kNoon, "", 300, 0, "No phase Test"},
  };
  // The clock is 126 s after noon, which matters only for phases under way.
  display_fixtures::FixedClock clock(kNoonNanos + 126 * Second);
  for (const Case& c : cases) {
    model::Deployment deployment = deploymentAt(c.current);
    deployment.Phases[2].StartTime = c.start;
    deployment.Phases[2].CompletionTime = c.completion;
    deployment.Phases[2].DesiredDuration = c.desired;
    // A size below 3 removes the entry at position 2.
    deployment.Phases.resize(c.entries);
    EXPECT_EQ(PhaseStatusIndicator(2, deployment), c.want) << c.what;
  }
}

TEST(PhaseStatusIndicator, NamesAPhaseTheListDoesNotReach) {
  display_fixtures::FixedClock clock(kNoonNanos);
  // Three entries fill positions 0 to 2: phases 3 and 9 lie past the end and -1 lies before it,
  // and each reads No phase with its name.
  model::Deployment deployment = deploymentAt(2);
  deployment.Phases.resize(3);
  EXPECT_EQ(PhaseStatusIndicator(3, deployment), "No phase Rampdown");
  EXPECT_EQ(PhaseStatusIndicator(9, deployment), "No phase " + model::PhaseString(9));
  EXPECT_EQ(PhaseStatusIndicator(-1, deployment), "No phase " + model::PhaseString(-1));
}

}  // namespace
}  // namespace util
