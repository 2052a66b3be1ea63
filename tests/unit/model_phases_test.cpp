#include <gtest/gtest.h>

#include "model/codec.h"
#include "model/phases.h"
#include "model/text_case.h"

namespace model {
namespace {

TEST(PhaseString, NamesTheFivePhasesAndNothingElse) {
  struct Case {
    Phase phase;
    const char* want;
  };
  const Case cases[] = {
      {0, "Initial"}, {1, "Rampup"}, {2, "Test"}, {3, "Rampdown"}, {4, "Final"},
      {5, "Phase(5)"}, {-1, "Phase(-1)"}, {2147483647, "Phase(2147483647)"},
  };
  for (const Case& c : cases) EXPECT_EQ(PhaseString(c.phase), c.want) << c.phase;
}

TEST(PhaseOrder, ComparesSigned) {
  EXPECT_TRUE(PhaseBefore(-1, 0));
  EXPECT_TRUE(PhaseBefore(1, 2));
  EXPECT_FALSE(PhaseBefore(2, 2));
  EXPECT_FALSE(PhaseBefore(3, 1));
  EXPECT_TRUE(PhaseEqual(4, 4));
  EXPECT_FALSE(PhaseEqual(4, 3));
}

TEST(ParsePhase, AcceptsNamesWithAnOptionalCapitalFirstLetter) {
  struct Case {
    const char* text;
    Phase want;
  };
  const Case cases[] = {
      {"initial", 0}, {"Initial", 0}, {"rampup", 1}, {"Rampup", 1}, {"test", 2},
      {"rampdown", 3}, {"Rampdown", 3}, {"final", 4}, {"Final", 4},
      // U+0131 (dotless i) title-cases to an ASCII capital I.
      {"\xC4\xB1nitial", 0},
  };
  for (const Case& c : cases) {
    util::Result<Phase> got = ParsePhase(c.text);
    EXPECT_FALSE(got.err) << c.text << ": " << got.err.value_or("");
    EXPECT_EQ(got.value, c.want) << c.text;
  }
}

TEST(ParsePhase, RefusesOtherSpellingsWithPhaseZero) {
  const char* const cases[] = {
      "RAMPUP", "rampUp", "ramp up", " rampup", "rampup ", "", "ramp-up", "Phase(1)", "1", "FINAL",
      "final\xC2\xA0", "\xE2\x80\x83" "final",
  };
  for (const char* text : cases) {
    util::Result<Phase> got = ParsePhase(text);
    ASSERT_TRUE(got.err) << text;
    EXPECT_EQ(got.value, 0) << text;
    EXPECT_EQ(*got.err, std::string("Could not parse phase string (") + text +
                            "), expected to be one of (Initial, Rampup, Test, Rampdown, Final)");
  }
}

TEST(ParseStatus, MapsUserWordsToServiceWords) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"", ""},
      {"rolling back", "ABORTING"},
      {"rolled back", "ABORTED"},
      {"in_progress", "IN_PROGRESS"},
      {"failed", "FAILED"},
      {"paused", "PAUSED"},
      {"completed", "COMPLETED"},
  };
  for (const Case& c : cases) {
    util::Result<std::string> got = ParseStatus(c.text);
    EXPECT_FALSE(got.err) << c.text;
    EXPECT_EQ(got.value, c.want) << c.text;
  }
  for (const char* text : {"rolling_back", "Rolling back", "IN_PROGRESS", "Paused", " failed", "aborted"}) {
    util::Result<std::string> got = ParseStatus(text);
    ASSERT_TRUE(got.err) << text;
    EXPECT_EQ(got.value, "unknown");
    EXPECT_EQ(*got.err, std::string("Could not parse status (") + text +
                            "), expected to be one of (in_progress, paused, completed, rolling_back, rolled_back, "
                            "failed)");
  }
}

TEST(ParseAlgorithm, AcceptsOnlyTheExactWords) {
  for (const char* text : {"rb", "rorb"}) {
    util::Result<std::string> got = ParseAlgorithm(text);
    EXPECT_FALSE(got.err) << text;
    EXPECT_EQ(got.value, text);
  }
  for (const char* text : {"RB", " rb", "rb ", "", "Rorb", "r b"}) {
    util::Result<std::string> got = ParseAlgorithm(text);
    ASSERT_TRUE(got.err) << text;
    EXPECT_EQ(got.value, "unknown");
    EXPECT_EQ(*got.err, std::string("Could not parse algorithm string (") + text +
                            "), expected to be one of (rb, rorb)");
  }
}

TEST(NewCmdStep, RefusesBackwardStepsBeforeStepsFromFinal) {
  struct Case {
    Phase from, to;
    const char* err;  // nullptr: a record
  };
  const Case cases[] = {
      {1, 2, nullptr},
      {0, 4, nullptr},
      {5, 6, nullptr},
      {2, 2, "Illegal step specification, ToPhase must be after FromPhase"},
      {3, 1, "Illegal step specification, ToPhase must be after FromPhase"},
      {4, 4, "Illegal step specification, ToPhase must be after FromPhase"},
      {4, 5, "Illegal step specification, cannot step from final phase"},
      {2147483647, -2147483647 - 1, "Illegal step specification, ToPhase must be after FromPhase"},
  };
  for (const Case& c : cases) {
    auto got = NewCmdStep(c.from, c.to, "fast-forward");
    if (c.err == nullptr) {
      EXPECT_FALSE(got.err) << c.from << "->" << c.to;
      ASSERT_TRUE(got.value.has_value());
      EXPECT_EQ(got.value->FromPhase, c.from);
      EXPECT_EQ(got.value->ToPhase, c.to);
      EXPECT_EQ(got.value->StepType, "fast-forward");
    } else {
      ASSERT_TRUE(got.err) << c.from << "->" << c.to;
      EXPECT_EQ(*got.err, c.err);
      EXPECT_FALSE(got.value.has_value());
    }
  }
}

TEST(NewCmdStep, EncodesAsTheAdvanceBody) {
  auto got = NewCmdStep(1, 2, "normal");
  ASSERT_TRUE(got.value.has_value());
  EXPECT_EQ(EncodeJson(*got.value), R"({"from_phase":1,"to_phase":2,"step_type":"normal"})");
}

TEST(DeploymentStatus, LowerCasesAndNamesTheRollbackStates) {
  struct Case {
    const char* status;
    const char* want;
  };
  const Case cases[] = {
      {"ABORTING", "rolling back"},
      {"Aborting", "rolling back"},
      {"ABORTED", "rolled back"},
      {"IN_PROGRESS", "in_progress"},
      {"COMPLETED", "completed"},
      {"", ""},
      {"SOMETHING_NEW", "something_new"},
      // Full Unicode lower-casing: U+0130 lower-cases to a plain i, U+212A KELVIN SIGN to k.
      {"ABORT\xC4\xB0NG", "rolling back"},
      {"\xE2\x84\xAA" "ELVIN", "kelvin"},
      {"\xC3\x89TAT", "\xC3\xA9tat"},
  };
  for (const Case& c : cases) {
    Deployment d;
    d.Status = c.status;
    EXPECT_EQ(DeploymentStatus(d), c.want) << c.status;
  }
}

TEST(TextCase, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(LowerText("A\xFF" "B"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(TitleWords("hello wORLD-x_y z\xC2\xA0w"), "Hello WORLD-X_y Z\xC2\xA0W");
  EXPECT_EQ(TitleWords("\xFF" "a"), "\xEF\xBF\xBD" "a");
}

}  // namespace
}  // namespace model
