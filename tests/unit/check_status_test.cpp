/*
 * Drives checkStatus against the scripted service and the fixture's captured output. The status
 * word is validated before any read. The first read's status is always printed, coloured by kind
 * and with service words turned into display words, and then compared with the word as typed. When
 * it differs and a wait is given, re-reads continue until the typed word matches or the deadline
 * passes. A failed re-read ends the process with status 1.
 */
#include <gtest/gtest.h>

#include "checking_fixture.h"

namespace quillmar::testing {
namespace {

using CheckStatusTest = CheckingCommandTest;

// Fields go in the order label, status, wait, quiet; the wait defaults to empty, which the rows
// use for a single read with no waiting.
StatusCheck statusCheck(std::string status, std::string wait = "", bool quiet = false, std::string label = "my-label") {
  return StatusCheck{std::move(label), std::move(status), std::move(wait), quiet};
}

// Standard ANSI terminal sequences for bold red, bold magenta and bold cyan, and the reset that
// ends them.
const std::string kRed = "\x1b[1;31m";
const std::string kMagenta = "\x1b[1;35m";
const std::string kCyan = "\x1b[1;36m";
const std::string kReset = "\x1b[0m";

TEST_F(CheckStatusTest, ShowsTheColouredStatusAndComparesWithTheWordAsTyped) {
  // Colours are switched on so the rows can check them; the fixture switches them back off when
  // the test ends.
  terminal::SetColorsEnabledForTesting(true);
  struct Row {
    std::string serviceStatus;
    std::string expected;
    std::string wait;
    bool quiet;
    std::string printed;
    util::Error err;
  };
  // Service words map to display words: FAILED to red failed, PAUSED to magenta paused, ABORTED to
  // magenta rolled back, ABORTING to red rolling back; IN_PROGRESS and COMPLETED print uncoloured.
  const std::vector<Row> rows = {
      // No status expected: whatever the status, and even with a wait.
      {"FAILED", "", "", false, kRed + "failed" + kReset + "\n", std::nullopt},
      {"PAUSED", "", "5s", false, kMagenta + "paused" + kReset + "\n", std::nullopt},
      {"IN_PROGRESS", "in_progress", "", false, "in_progress\n", std::nullopt},
      {"ABORTED", "rolled back", "", false, kMagenta + "rolled back" + kReset + "\n", std::nullopt},
      {"ABORTING", "rolling back", "", false, kRed + "rolling back" + kReset + "\n", std::nullopt},
      // The listed underscore words stand for the words with a blank.
      {"ABORTED", "rolled_back", "", false, kMagenta + "rolled back" + kReset + "\n", std::nullopt},
      {"ABORTING", "rolling_back", "", false, kRed + "rolling back" + kReset + "\n", std::nullopt},
      {"ABORTED", "rolling_back", "", false, kMagenta + "rolled back" + kReset + "\n", "FAILED: rolled back"},
      {"PAUSED", "rolled_back", "", false, kMagenta + "paused" + kReset + "\n", "FAILED: paused"},
      {"PAUSED", "completed", "", false, kMagenta + "paused" + kReset + "\n", "FAILED: paused"},
      {"ABORTED", "completed", "", false, kMagenta + "rolled back" + kReset + "\n", "FAILED: rolled back"},
      // Quiet mode keeps the status line.
      {"COMPLETED", "completed", "", true, "completed\n", std::nullopt},
      {"PAUSED", "in_progress", "", true, kMagenta + "paused" + kReset + "\n", "FAILED: paused"},
      // A status word that would steer the terminal is shown as escapes, in the error too.
      {"PAUSED\x1b[2J\n", "paused", "", false, "paused\\x1b[2j\\n\n", "FAILED: paused\\x1b[2j\\n"},
  };
  for (const Row& row : rows) {
    out_.clear();
    // deploymentWithStatus puts the deployment in phase 2, so only the status varies between rows.
    auto service = std::make_shared<ScriptedService>(std::vector{deploymentWithStatus(row.serviceStatus)});
    util::Error err = checkStatus(cmd_, statusCheck(row.expected, row.wait, row.quiet), readerOf(service));
    EXPECT_EQ(err, row.err) << row.serviceStatus << " / " << row.expected;
    EXPECT_EQ(out(), row.printed) << row.serviceStatus << " / " << row.expected;
    // One read per row, whether it matches, mismatches or carries an unused wait.
    EXPECT_EQ(service->reads(), 1u);
  }
}

TEST_F(CheckStatusTest, WordsOutsideTheAcceptedOnesAreRefusedBeforeAnyRead) {
  // Refused words include service spellings, capitals, blanks at either end, doubled underscores,
  // hyphens and joined words; only the exact listed forms, plus the blank forms seen in other
  // rows, pass.
  for (std::string status : {"IN_PROGRESS", "Paused", "aborted", " paused", "in progress", "Rolled_back",
                             "rolled_back ", "rolled__back", "rolled-back", "rolledback", "ROLLING_BACK"}) {
    auto service = std::make_shared<ScriptedService>(std::vector{deploymentWithStatus("ABORTED")});
    // The label carries %d to show that it appears in the error as typed.
    util::Error err = checkStatus(cmd_, statusCheck(status, "", false, "dep%d"), readerOf(service));
    EXPECT_EQ(err, std::optional<std::string>("Error checking status for deployment (dep%d): status must be one of "
                                              "(in_progress, paused, completed, rolling_back, rolled_back, failed)\n"))
        << status;
    EXPECT_EQ(service->reads(), 0u);
  }
  EXPECT_EQ(out(), "");
}

TEST_F(CheckStatusTest, FailedFirstReadSaysFailedEvenWhenQuiet) {
  for (bool quiet : {false, true}) {
    out_.clear();
    // As in the phase command: the read's error is returned unchanged and FAILED is printed even
    // when quiet.
    auto service = std::make_shared<ScriptedService>(std::vector{readFailure("Error 404 %s")});
    util::Error err = checkStatus(cmd_, statusCheck("paused", "1m", quiet), readerOf(service));
    EXPECT_EQ(err, std::optional<std::string>("Error 404 %s"));
    EXPECT_EQ(out(), "FAILED\n");
  }
}

// The refresh and reached lines show the word as typed, and the trace the service's
// word; a listed underscore word waits as the word with a blank.
TEST_F(CheckStatusTest, WaitedStatusReachedAfterARefresh) {
  // The first status line shows the first read's status; each refresh line shows the current
  // display word and the typed word, and ends with a blank line.
  struct Row {
    std::string typed;
    std::string label;
    std::string first;
    std::string fresh;
    std::string printed;
    std::string traced;
  };
  const std::vector<Row> rows = {
      {"in_progress", "lbl%%", "PAUSED", "IN_PROGRESS",
       "paused\n"
       "Refreshed deployment after 10s: current status = in_progress, status to wait for = in_progress\n\n"
       "Reached expected status (in_progress) for deployment (lbl%%)\n",
       "status reached: IN_PROGRESS\n\n"},
      {"rolling_back", "my-label", "IN_PROGRESS", "ABORTING",
       "in_progress\n"
       "Refreshed deployment after 10s: current status = rolling back, status to wait for = rolling_back\n\n"
       "Reached expected status (rolling back) for deployment (my-label)\n",
       "status reached: ABORTING\n\n"},
  };
  for (const Row& row : rows) {
    out_.clear();
    auto service = std::make_shared<ScriptedService>(
        std::vector{deploymentWithStatus(row.first), deploymentWithStatus(row.fresh)});
    util::Error err = checkStatus(cmd_, statusCheck(row.typed, "1m", false, row.label), readerOf(service));
    EXPECT_EQ(err, std::nullopt) << row.typed;
    EXPECT_EQ(out(), row.printed);
    EXPECT_NE(traced().find(row.traced), std::string::npos) << traced();
  }
}

TEST_F(CheckStatusTest, QuietWaitKeepsOnlyTheStatusLine) {
  // Two IN_PROGRESS reads, then ABORTED, with "rolled back" typed: the third read ends the wait
  // and only the first status line is printed.
  auto service = std::make_shared<ScriptedService>(std::vector{
      deploymentWithStatus("IN_PROGRESS"), deploymentWithStatus("IN_PROGRESS"), deploymentWithStatus("ABORTED")});
  util::Error err = checkStatus(cmd_, statusCheck("rolled back", "1m", true), readerOf(service));
  EXPECT_EQ(err, std::nullopt);
  EXPECT_EQ(out(), "in_progress\n");
  EXPECT_EQ(service->reads(), 3u);
  EXPECT_NE(traced().find("status reached: ABORTED\n\n"), std::string::npos);
}

TEST_F(CheckStatusTest, DeadlineNamesTheLabelAndTheStatusReadBeforeWaiting) {
  // With colours on, the deadline error wraps the label in cyan and the status read before waiting
  // in its status colour.
  terminal::SetColorsEnabledForTesting(true);
  // The deployment fails while in_progress is awaited: only the expected word ends the wait.
  // A whole second leaves room for re-reads even on a loaded machine (the pause is 1 ms here).
  auto service =
      std::make_shared<ScriptedService>(std::vector{deploymentWithStatus("PAUSED"), deploymentWithStatus("FAILED")});
  // FAILED is not the awaited word, so it does not end the wait; only the deadline does.
  util::Error err = checkStatus(cmd_, statusCheck("in_progress", "1s", false, "lbl%s"), readerOf(service));
  EXPECT_EQ(err, std::optional<std::string>("Error waiting for deployment (" + kCyan + "lbl%s" + kReset +
                                            ") in status (" + kMagenta + "paused" + kReset +
                                            ") to reach status (in_progress), timeout of 1s reached\n"));
  WaitForPollersToEndForTesting();
  // Real timing fixes how many re-reads fit in the second, so only a lower bound is checked.
  EXPECT_GE(service->reads(), 2u);
  EXPECT_NE(out().find("current status = " + kRed + "failed" + kReset + ", status to wait for = in_progress\n\n"),
            std::string::npos);
}

// The deadline error names the status as typed; the next read, which would have it, is
// never made.
TEST_F(CheckStatusTest, WaitOfZeroGivesTheDeadlineErrorWithoutARead) {
  // A ten-second pause outlasts a wait of zero, so the deadline is met before any re-read.
  SetPollIntervalForTesting(10 * util::Second);
  // Each pair holds a typed word and the service status that would match it if it were ever read.
  for (const auto& [typed, reached] : {std::pair{"completed", "COMPLETED"}, std::pair{"rolled_back", "ABORTED"}}) {
    out_.clear();
    auto service =
        std::make_shared<ScriptedService>(std::vector{deploymentWithStatus("PAUSED"), deploymentWithStatus(reached)});
    util::Error err = checkStatus(cmd_, statusCheck(typed, "0"), readerOf(service));
    EXPECT_EQ(err, std::optional<std::string>("Error waiting for deployment (my-label) in status (paused) to reach "
                                              "status (" + std::string(typed) + "), timeout of 0 reached\n"));
    EXPECT_EQ(out(), "paused\n");
    WaitForPollersToEndForTesting();
    EXPECT_EQ(service->reads(), 1u);
  }
}

TEST_F(CheckStatusTest, FailedReReadEndsTheProcessWithStatusOne) {
  // A fresh-process death test, because checkStatus starts poller threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto service = std::make_shared<ScriptedService>(
      std::vector{deploymentWithStatus("PAUSED"), readFailure("Error 500: 100%d down")});
  // Not quiet, so the paused status line precedes FAILED; _exit(7) signals that checkStatus
  // returned instead of exiting.
  EXPECT_EXIT(
      {
        gDeathCapture = &out_;
        util::SetExitHandlerForTesting(dumpCaptureAndExit);
        checkStatus(cmd_, statusCheck("completed", "1h", false, "l%"), readerOf(service));
        ::_exit(7);
      },
      ::testing::ExitedWithCode(1),
      "^paused\nFAILED\nError checking status for deployment \\(l%\\): Error 500: 100%d down\n$");
}

}  // namespace
}  // namespace quillmar::testing
