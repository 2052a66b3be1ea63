/*
 * Tests the display helpers that turn deployment records into terminal text, running most cases
 * with colours both off and on through the ColorsOn fixture. Each helper has a variant for the
 * full Deployment record and one for DeploySummary, and the tests require both to give the same
 * text. Status words are lower-cased, and two are renamed. Text that comes from outside is made
 * visible before colouring, so the colour codes stay the only escape sequences in the output.
 */
#include <gtest/gtest.h>

#include <limits>

#include "display_fixtures.h"
#include "model/phases.h"
#include "display/labels.h"

namespace util {
namespace {

using display_fixtures::ColorsOn;

// ANSI bold-colour codes. Each coloured word is followed by kReset.
const std::string kRed = "\x1b[1;31m";
const std::string kMagenta = "\x1b[1;35m";
const std::string kCyan = "\x1b[1;36m";
const std::string kReset = "\x1b[0m";

// ABORTING reads "rolling back" and ABORTED reads "rolled back"; other words are just lower-cased.
// The colour comes from the lower-cased service word: failed and aborting are red, paused and
// aborted magenta, all others plain. That is why "ROLLING BACK" given directly stays uncoloured.
// In the escape row the visible form is lower-cased too, so 2J becomes 2j.
TEST(ColoredStatus, ShowsTheUserWordInItsColourForBothRecords) {
  struct Case {
    std::string status;
    std::string plain;
    std::string colored;
  };
  const Case cases[] = {
      {"FAILED", "failed", kRed + "failed" + kReset},
      {"ABORTING", "rolling back", kRed + "rolling back" + kReset},
      {"PAUSED", "paused", kMagenta + "paused" + kReset},
      {"ABORTED", "rolled back", kMagenta + "rolled back" + kReset},
      {"IN_PROGRESS", "in_progress", "in_progress"},
      {"COMPLETED", "completed", "completed"},
      // The word is lower-cased before its colour is chosen.
      {"Failed", "failed", kRed + "failed" + kReset},
      {"failed", "failed", kRed + "failed" + kReset},
      {"Aborting", "rolling back", kRed + "rolling back" + kReset},
      {"aborted", "rolled back", kMagenta + "rolled back" + kReset},
      // Words the table does not name come back lower-cased and plain.
      {"UPGRADING", "upgrading", "upgrading"},
      {"ROLLING BACK", "rolling back", "rolling back"},
      {"ABORTING NOW", "aborting now", "aborting now"},
      {"", "", ""},
      // Outside text never steers the terminal: made visible, then coloured by the word.
      {"DONE\x1b[2J\n", "done\\x1b[2j\\n", "done\\x1b[2j\\n"},
  };
  for (bool on : {false, true}) {
    // A ColorsOn is made for each pass, selecting the colour mode that pass checks.
    ColorsOn colors(on);
    for (const Case& c : cases) {
      model::Deployment deployment;
      deployment.Status = c.status;
      model::DeploySummary summary;
      summary.Status = c.status;
      const std::string& want = on ? c.colored : c.plain;
      EXPECT_EQ(ColoredDeploymentStatus(deployment), want) << c.status << " colours " << on;
      EXPECT_EQ(ColoredDeploySummaryStatus(summary), want) << c.status << " colours " << on;
    }
  }
}

// With colours off, the status text is the same as the model's own user word, including for empty
// and unknown words.
TEST(ColoredStatus, WithColoursOffAgreesWithTheModelsUserWord) {
  ColorsOn off(false);
  for (const char* status : {"FAILED", "ABORTING", "Aborted", "PAUSED", "IN_PROGRESS", "COMPLETED", "", "x"}) {
    model::Deployment deployment;
    deployment.Status = status;
    EXPECT_EQ(ColoredDeploymentStatus(deployment), model::DeploymentStatus(deployment)) << status;
  }
}

// A phase is shown only for IN_PROGRESS, PAUSED and ABORTING, spelled exactly so. Other statuses
// and case variants give an empty label. Phases 0 to 4 read initial, rampup, test, rampdown and
// final.
TEST(PhaseLabel, ShowsThePhaseOnlyWhileUnderWayComparingTheServiceWordExactly) {
  struct Case {
    std::string status;
    model::Phase phase;
    std::string want;
  };
  const Case cases[] = {
      {"IN_PROGRESS", 1, "rampup"}, {"PAUSED", 3, "rampdown"}, {"ABORTING", 2, "test"},
      {"IN_PROGRESS", 0, "initial"}, {"PAUSED", 4, "final"},   {"COMPLETED", 4, ""},
      {"FAILED", 2, ""},            {"ABORTED", 1, ""},        {"", 1, ""},
      {"paused", 3, ""},            {"In_Progress", 1, ""},
  };
  ColorsOn on(true);  // the label never carries a colour
  for (const Case& c : cases) {
    model::DeploySummary summary;
    summary.Status = c.status;
    summary.CurrentPhase = c.phase;
    EXPECT_EQ(PhaseLabel(summary), c.want) << c.status << " " << c.phase;
  }
}

TEST(PhaseTypeLabel, LowerCasesThePhaseNameAndSurvivesUnknownNumbers) {
  const char* names[] = {"initial", "rampup", "test", "rampdown", "final"};
  // Phases 0 to 4 line up with the positions in names.
  for (model::Phase phase = 0; phase <= 4; ++phase) EXPECT_EQ(PhaseTypeLabel(phase), names[phase]);

  // Unknown numbers, including the int extremes, must still give a label that differs from all
  // five names. PhaseLabel must use the same text.
  for (model::Phase phase : {5, -1, std::numeric_limits<model::Phase>::max(), std::numeric_limits<model::Phase>::min()}) {
    std::string label = PhaseTypeLabel(phase);
    for (const char* name : names) EXPECT_NE(label, name) << phase;
    model::DeploySummary summary;
    summary.Status = "IN_PROGRESS";
    summary.CurrentPhase = phase;
    EXPECT_EQ(PhaseLabel(summary), label) << phase;
  }
}

TEST(GroupLabel, ColoursTheGroupAndAddsTheRecordsBackendTypeLowerCased) {
  struct Case {
    std::string label;
    std::string type;
    std::string plain;
    std::string colored;
  };
  const Case cases[] = {
      {"shop", "APP", "shop app", kCyan + "shop" + kReset + " app"},
      {"api", "Container", "api container", kCyan + "api" + kReset + " container"},
      {"web", "", "web ", kCyan + "web" + kReset + " "},
      {"", "app", " app", kCyan + kReset + " app"},
      {"50%s", "APP", "50%s app", kCyan + "50%s" + kReset + " app"},
      // The colour goes around the visible form, and stays the only escape sequence.
      {"web\x1b]0;t\a\n", "APP\t\xC2\x9B", "web\\x1b]0;t\\a\\n app\\t\\u009b",
       kCyan + "web\\x1b]0;t\\a\\n" + kReset + " app\\t\\u009b"},
  };
  for (bool on : {false, true}) {
    ColorsOn colors(on);
    for (const Case& c : cases) {
      model::Deployment deployment;
      deployment.Backends.Type = c.type;
      deployment.GroupA.Label = c.label;
      // GroupB holds another label, to show the text comes from the group passed in.
      deployment.GroupB.Label = "other";
      model::DeploySummary summary;
      summary.Backends.Type = c.type;
      summary.GroupB.Label = c.label;
      const std::string& want = on ? c.colored : c.plain;
      EXPECT_EQ(DeploymentGroupLabel(deployment.GroupA, deployment), want) << c.label;
      EXPECT_EQ(DeploySummaryGroupLabel(summary.GroupB, summary), want) << c.label;
      // The type is expected as the plain text after its first space: "shop app" gives "app", and
      // " app" gives "app".
      EXPECT_EQ(BackendTypeLabel(deployment.Backends), c.plain.substr(c.plain.find(' ') + 1)) << c.type;
    }
  }
}

// The size shown is CurrentSize, never the InitialSize of 99. It is uncoloured even with colours
// on, and negatives down to INT32_MIN are printed in full.
TEST(SizeIndicator, PrintsTheCurrentSizeInParentheses) {
  struct Case {
    std::int32_t size;
    std::string want;
  };
  const Case cases[] = {
      {3, "(3)"}, {0, "(0)"}, {-1, "(-1)"}, {std::numeric_limits<std::int32_t>::min(), "(-2147483648)"}};
  ColorsOn on(true);
  for (const Case& c : cases) {
    model::Group group;
    group.CurrentSize = c.size;
    group.InitialSize = 99;
    model::GroupSummary summary;
    summary.CurrentSize = c.size;
    summary.InitialSize = 99;
    EXPECT_EQ(SizeIndicator(group), c.want);
    EXPECT_EQ(SummarySizeIndicator(summary), c.want);
  }
}

}  // namespace
}  // namespace util
