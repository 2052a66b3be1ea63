/*
 * Drives checkPhase against a ScriptedService that answers each read from a script, under a
 * fixture clock that moves ten seconds per look. The phase word and the wait are checked before
 * any read. A deployment already at or past the wanted phase is answered from one read. Otherwise
 * the command waits, printing a refresh line per re-read, until the phase equals the wanted one or
 * the deadline gives an error naming the first read's phase. A failed re-read ends the process
 * with status 1 through the exit handler.
 */
#include <gtest/gtest.h>

#include "checking_fixture.h"

namespace quillmar::testing {
namespace {

using CheckPhaseTest = CheckingCommandTest;

// The PhaseCheck fields are given in the order label, phase, wait, quiet, so the helper reorders
// its arguments; the label defaults to one the tests check as the name read.
PhaseCheck phaseCheck(std::string phase, std::string wait = "1m", bool quiet = false, std::string label = "my-label") {
  return PhaseCheck{std::move(label), std::move(phase), std::move(wait), quiet};
}

TEST_F(CheckPhaseTest, InOrPastTheWantedPhaseAnswersAtOnce) {
  struct Row {
    std::string phase;
    model::Phase current;
    bool quiet;
    std::string printed;
  };
  // The phase numbers print as 1 Rampup, 2 Test, 3 Rampdown and 4 Final; "Test" is accepted as
  // well as "test", and quiet rows print nothing whether the deployment is at or past the phase.
  const std::vector<Row> rows = {
      {"test", 4, false, "Current phase (Final) after desired phase (Test)\n\n"},
      {"rampup", 3, false, "Current phase (Rampdown) after desired phase (Rampup)\n\n"},
      {"rampup", 1, false, "Already in expected phase (Rampup)\n\n"},
      {"Test", 2, false, "Already in expected phase (Test)\n\n"},
      {"final", 4, false, "Already in expected phase (Final)\n\n"},
      {"test", 4, true, ""},
      {"test", 2, true, ""},
  };
  for (const Row& row : rows) {
    out_.clear();
    // A one-entry script repeats, so any extra read would still succeed; the count of labels read
    // catches it.
    auto service = std::make_shared<ScriptedService>(std::vector{deploymentIn(row.current)});
    util::Error err = checkPhase(cmd_, phaseCheck(row.phase, "1m", row.quiet), readerOf(service));
    EXPECT_EQ(err, std::nullopt) << row.phase;
    EXPECT_EQ(out(), row.printed) << row.phase;
    // Exactly one read, made with the label as given.
    EXPECT_EQ(service->labelsRead(), std::vector<std::string>{"my-label"});
  }
}

TEST_F(CheckPhaseTest, PhasesOutsideRampupToFinalAreRefusedWithTheLabelAsTyped) {
  // Refused cases include "initial" (a real phase but below rampup), upper case, surrounding or
  // inner blanks, an empty word and a number; none is trimmed or folded.
  for (std::string phase : {"initial", "Initial", "TEST", "", " test", "rampup ", "ramp up", "5"}) {
    auto service = std::make_shared<ScriptedService>(std::vector{deploymentIn(0)});
    // The label holds % signs, so the expected text shows that it is printed as typed and not used
    // as a format.
    util::Error err = checkPhase(cmd_, phaseCheck(phase, "1m", false, "Lbl %s 50%"), readerOf(service));
    EXPECT_EQ(err, std::optional<std::string>("Error checking phase for deployment (Lbl %s 50%): phase must be one "
                                              "of (rampup, test, rampdown, final)\n"))
        << phase;
    // No read at all: the phase word is checked before the service is asked.
    EXPECT_EQ(service->reads(), 0u) << phase;
  }
  EXPECT_EQ(out(), "");
}

TEST_F(CheckPhaseTest, EmptyWaitIsRefusedBeforeAnyRead) {
  auto service = std::make_shared<ScriptedService>(std::vector{deploymentIn(0)});
  // An empty wait fails duration parsing, and the parser's message is appended after the hint.
  util::Error err = checkPhase(cmd_, phaseCheck("test", ""), readerOf(service));
  EXPECT_EQ(err, std::optional<std::string>("Error checking phase for deployment, could not parse wait as a duration "
                                            "(eg. 1s, 2m, 1.5h, 1h30m, etc..): time: invalid duration \n"));
  EXPECT_EQ(service->reads(), 0u);
}

TEST_F(CheckPhaseTest, FailedFirstReadSaysFailedEvenWhenQuiet) {
  for (bool quiet : {false, true}) {
    out_.clear();
    // The read's error text is returned unchanged, % signs included, and FAILED is printed even in
    // quiet mode.
    auto service = std::make_shared<ScriptedService>(std::vector{readFailure("no deployment 50%d here")});
    util::Error err = checkPhase(cmd_, phaseCheck("test", "1m", quiet), readerOf(service));
    EXPECT_EQ(err, std::optional<std::string>("no deployment 50%d here"));
    EXPECT_EQ(out(), "FAILED\n");
  }
}

TEST_F(CheckPhaseTest, WaitShorterThanOnePauseEndsWithTheFirstPhaseAndNoReRead) {
  SetPollIntervalForTesting(10 * util::Second);  // the real pause: no re-read may come
  struct Row {
    std::string wait;
    std::string waitText;
  };
  // The wait is printed as a duration: here 0, 30ms and -2s appear as typed, while 1m elsewhere
  // shows as 1m0s.
  for (const Row& row : std::vector<Row>{{"0", "0"}, {"30ms", "30ms"}, {"-2s", "-2s"}}) {
    out_.clear();
    // The second entry would satisfy rampup, but the ten-second pause outlasts each wait, so only
    // the first entry, its id and its Initial phase, are ever seen.
    auto service =
        std::make_shared<ScriptedService>(std::vector{deploymentIn(0, "IN_PROGRESS", "id-77%"), deploymentIn(1)});
    util::Error err = checkPhase(cmd_, phaseCheck("rampup", row.wait, false, "lbl"), readerOf(service));
    EXPECT_EQ(err, std::optional<std::string>("Error waiting for deployment (id-77%) in phase (Initial) to reach "
                                              "phase (Rampup), timeout of " +
                                              row.waitText + " reached\n"));
    EXPECT_EQ(out(), "Waiting " + row.waitText +
                         " for deployment (id-77%) to transition from current phase (Initial) to phase (Rampup)\n");
    // Lets any poller thread finish before counting reads, so a late read cannot slip in after the
    // check.
    WaitForPollersToEndForTesting();
    EXPECT_EQ(service->reads(), 1u) << row.wait;
  }
}

TEST_F(CheckPhaseTest, TheRecordsIdIsShownAsEscapesWhereItWouldSteerTheTerminal) {
  SetPollIntervalForTesting(10 * util::Second);  // a wait of 0 must meet its deadline before any re-read
  // The id carries an escape, a bell and a newline; the error and the waiting line must show them
  // as \x1b, \a and \n.
  auto service = std::make_shared<ScriptedService>(std::vector{deploymentIn(0, "IN_PROGRESS", "id\x1b]0;t\a\n")});
  util::Error err = checkPhase(cmd_, phaseCheck("rampup", "0", false, "lbl"), readerOf(service));
  EXPECT_EQ(err, std::optional<std::string>("Error waiting for deployment (id\\x1b]0;t\\a\\n) in phase (Initial) to "
                                            "reach phase (Rampup), timeout of 0 reached\n"));
  EXPECT_EQ(out(), "Waiting 0 for deployment (id\\x1b]0;t\\a\\n) to transition from current phase (Initial) to "
                   "phase (Rampup)\n");
  WaitForPollersToEndForTesting();
}

TEST_F(CheckPhaseTest, ReachingThePhaseAfterRefreshesEndsWellAndTracesIt) {
  // Rampup, Rampup, Test: two refreshes, whose printed elapsed times, 10s and 20s, come from the
  // fixture clock stepping ten seconds per look.
  auto service = std::make_shared<ScriptedService>(
      std::vector{deploymentIn(1, "IN_PROGRESS", "id-1"), deploymentIn(1), deploymentIn(2)});
  util::Error err = checkPhase(cmd_, phaseCheck("test", "1m", false, "lbl%v"), readerOf(service));
  EXPECT_EQ(err, std::nullopt);
  EXPECT_EQ(out(),
            "Waiting 1m0s for deployment (id-1) to transition from current phase (Rampup) to phase (Test)\n"
            "Refreshed deployment after 10s: current phase = Rampup, phase to wait for = Test\n"
            "Refreshed deployment after 20s: current phase = Test, phase to wait for = Test\n"
            "Reached expected phase (Test) for deployment (lbl%v)\n");
  // Every read uses the label, not the id-1 that the first read returned.
  EXPECT_EQ(service->labelsRead(), (std::vector<std::string>{"lbl%v", "lbl%v", "lbl%v"}));
  // Success is also written to the trace file with the reached phase's name.
  EXPECT_NE(traced().find("phase reached: Test\n\n"), std::string::npos) << traced();
}

TEST_F(CheckPhaseTest, QuietWaitPrintsNothingOfItsOwn) {
  // Initial, then Final: quiet mode suppresses the waiting, refresh and reached lines, yet the
  // trace still records the phase.
  auto service = std::make_shared<ScriptedService>(std::vector{deploymentIn(0), deploymentIn(4)});
  util::Error err = checkPhase(cmd_, phaseCheck("final", "1m", true), readerOf(service));
  EXPECT_EQ(err, std::nullopt);
  EXPECT_EQ(out(), "");
  EXPECT_NE(traced().find("phase reached: Final\n\n"), std::string::npos);
}

TEST_F(CheckPhaseTest, SkippedPhaseIsReReadUntilTheDeadlineWhichNamesTheFirstPhase) {
  // Rampup, then straight to Rampdown while Test is awaited: equality alone ends the wait.
  // A whole second leaves room for re-reads even on a loaded machine (the pause is 1 ms here).
  auto service = std::make_shared<ScriptedService>(std::vector{deploymentIn(1), deploymentIn(3)});
  util::Error err = checkPhase(cmd_, phaseCheck("test", "1s"), readerOf(service));
  // The timeout error names Rampup, the phase read before waiting, not the Rampdown seen later.
  EXPECT_EQ(err, std::optional<std::string>("Error waiting for deployment (9a1e-dep) in phase (Rampup) to reach phase "
                                            "(Test), timeout of 1s reached\n"));
  WaitForPollersToEndForTesting();
  // Real timing decides how many re-reads fit in the second, so only a lower bound is checked.
  EXPECT_GE(service->reads(), 3u);
  EXPECT_NE(out().find("Refreshed deployment after 10s: current phase = Rampdown, phase to wait for = Test\n"),
            std::string::npos);
  EXPECT_EQ(out().find("Reached"), std::string::npos);
}

TEST_F(CheckPhaseTest, FailedReReadEndsTheProcessWithStatusOne) {
  // The threadsafe style runs the death test in a freshly started process, which matters because
  // checkPhase starts poller threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto service = std::make_shared<ScriptedService>(
      std::vector{deploymentIn(1, "IN_PROGRESS", "id-5"), readFailure("Error 500: boom %s")});
  // The child sends its captured output to standard error through dumpCaptureAndExit so the
  // pattern can match it; a one-hour wait keeps the deadline out of the way, and _exit(7) shows up
  // as a wrong status if checkPhase ever returns.
  EXPECT_EXIT(
      {
        gDeathCapture = &out_;
        util::SetExitHandlerForTesting(dumpCaptureAndExit);
        checkPhase(cmd_, phaseCheck("test", "1h", true, "lbl%"), readerOf(service));
        ::_exit(7);  // the deadline must not come first
      },
      ::testing::ExitedWithCode(1), "^FAILED\nError checking phase for deployment \\(lbl%\\): Error 500: boom %s\n$");
}

}  // namespace
}  // namespace quillmar::testing
