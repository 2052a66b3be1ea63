#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "cmd/startup_hooks.h"
#include "display/labels.h"
#include "model/codec.h"
#include "model/phases.h"
#include "model/text_case.h"

namespace model {
namespace {

constexpr Phase kInitial = 0;
constexpr Phase kFinal = 4;

// Numbers that are none of the five phases: only a service's record can hold them.
const Phase kOutOfRange[] = {5, -1, 100, std::numeric_limits<Phase>::max(), std::numeric_limits<Phase>::min()};

// The service's status words, as its records carry them.
const char* const kServiceStatuses[] = {"IN_PROGRESS", "PAUSED", "COMPLETED", "FAILED", "ABORTING", "ABORTED"};

std::string shownStatus(const char* serviceStatus) {
  Deployment deployment;
  deployment.Status = serviceStatus;
  return DeploymentStatus(deployment);
}

TEST(PhaseNames, EachPhaseHasAMessageAndADisplayFormThatBothReadBackAsIt) {
  std::set<std::string> names;
  for (Phase phase = kInitial; phase <= kFinal; ++phase) {
    const std::string message = PhaseString(phase);         // "Current phase (Rampup) after ..."
    const std::string shown = util::PhaseTypeLabel(phase);  // the record display's "phase: rampup"
    names.insert(message);
    // The message form is the display form with a capital first letter, and only that.
    EXPECT_EQ(shown, LowerText(message)) << phase;
    EXPECT_NE(shown, message) << phase;
    EXPECT_EQ(TitleWords(shown), message) << phase;
    // Either form, typed back to check-phase, names the same phase.
    for (const std::string& typed : {message, shown}) {
      util::Result<Phase> parsed = ParsePhase(typed);
      EXPECT_FALSE(parsed.err) << typed << ": " << parsed.err.value_or("");
      EXPECT_EQ(parsed.value, phase) << typed;
    }
  }
  EXPECT_EQ(names.size(), 5u);
}

TEST(PhaseNames, AnOutOfRangeNumberNamesTheNumberAndPassesForNoPhase) {
  std::set<std::string> names;
  for (Phase phase = kInitial; phase <= kFinal; ++phase) names.insert(PhaseString(phase));
  std::set<std::string> texts;
  for (Phase number : kOutOfRange) {
    const std::string message = PhaseString(number);
    texts.insert(message);
    EXPECT_EQ(names.count(message), 0u) << message;
    EXPECT_NE(message.find(std::to_string(number)), std::string::npos) << message;
    // Typed back, in either form, it is refused rather than taken for a phase.
    EXPECT_TRUE(ParsePhase(message).err) << message;
    EXPECT_TRUE(ParsePhase(util::PhaseTypeLabel(number)).err) << message;
  }
  EXPECT_EQ(texts.size(), std::size(kOutOfRange));
}

TEST(PhaseOrder, FollowsTheLifeOfADeploymentAndComparesOtherNumbersSigned) {
  // check-phase compares the phase typed with the one the service reports.
  const char* const life[] = {"initial", "rampup", "test", "rampdown", "final"};
  for (std::size_t i = 0; i < std::size(life); ++i) {
    for (std::size_t j = 0; j < std::size(life); ++j) {
      const Phase a = ParsePhase(life[i]).value;
      const Phase b = ParsePhase(life[j]).value;
      EXPECT_EQ(PhaseBefore(a, b), i < j) << life[i] << " " << life[j];
      EXPECT_EQ(PhaseEqual(a, b), i == j) << life[i] << " " << life[j];
    }
  }
  // A number from the service beyond the five falls before Initial or after Final.
  EXPECT_TRUE(PhaseBefore(-1, kInitial));
  EXPECT_TRUE(PhaseBefore(std::numeric_limits<Phase>::min(), -1));
  EXPECT_TRUE(PhaseBefore(kFinal, 5));
  EXPECT_FALSE(PhaseBefore(std::numeric_limits<Phase>::max(), kFinal));
  EXPECT_FALSE(PhaseEqual(5, kFinal));
}

TEST(PhaseWords, CheckPhaseOffersEveryPhaseAfterInitialInItsDisplayForm) {
  // The words check-phase's help and refusal list; its phase flag defaults to "rampup".
  const std::vector<std::string> offered = quillmar::AllowedPhaseWords();
  std::vector<Phase> phases;
  for (const std::string& word : offered) {
    util::Result<Phase> parsed = ParsePhase(word);
    ASSERT_FALSE(parsed.err) << word;
    EXPECT_EQ(word, util::PhaseTypeLabel(parsed.value));
    phases.push_back(parsed.value);
  }
  // In the order a deployment goes through them; Initial is where every deployment
  // starts, so it is never waited for.
  EXPECT_EQ(phases, (std::vector<Phase>{1, 2, 3, 4}));
  EXPECT_NE(std::find(offered.begin(), offered.end(), "rampup"), offered.end());
}

TEST(ParsePhase, TakesATitleCasedFirstLetterAndRefusesOtherSpellingsWithPhaseZero) {
  // U+0131 (dotless i) title-cases to an ASCII capital I.
  util::Result<Phase> dotless = ParsePhase("\xC4\xB1nitial");
  EXPECT_FALSE(dotless.err);
  EXPECT_EQ(dotless.value, kInitial);

  const char* const refused[] = {
      "RAMPUP", "rampUp", "ramp up", " rampup", "rampup ", "", "ramp-up", "Phase(1)", "1", "FINAL",
      "final\u00A0", "\u2003final",
  };
  for (const char* text : refused) {
    util::Result<Phase> got = ParsePhase(text);
    ASSERT_TRUE(got.err) << text;
    EXPECT_EQ(got.value, 0) << text;
    EXPECT_EQ(*got.err, std::string("Could not parse phase string (") + text +
                            "), expected to be one of (Initial, Rampup, Test, Rampdown, Final)");
  }
}

TEST(StatusWords, TheWordShownForEachServiceStatusAsksForThatStatus) {
  // check-status compares the word typed with the deployment's shown status word, and
  // asks the service for the status the typed word stands for.
  std::set<std::string> shownWords;
  for (const char* status : kServiceStatuses) {
    const std::string shown = shownStatus(status);
    shownWords.insert(shown);
    util::Result<std::string> asked = ParseStatus(shown);
    EXPECT_FALSE(asked.err) << shown;
    EXPECT_EQ(asked.value, status) << shown;
  }
  EXPECT_EQ(shownWords.size(), std::size(kServiceStatuses));
  // No word asks for no status.
  util::Result<std::string> none = ParseStatus("");
  EXPECT_FALSE(none.err);
  EXPECT_EQ(none.value, "");
}

TEST(StatusWords, TheListOfAllowedWordsIsTheShownWordsWithUnderscoresForBlanks) {
  std::multiset<std::string> expected;
  for (const char* status : kServiceStatuses) {
    std::string word = shownStatus(status);
    std::replace(word.begin(), word.end(), ' ', '_');
    expected.insert(word);
  }
  EXPECT_EQ(std::multiset<std::string>(Statuses.begin(), Statuses.end()), expected);
  EXPECT_EQ(quillmar::AllowedStatusWords(), Statuses);
}

TEST(ParseStatus, RefusesEveryOtherSpellingWithUnknown) {
  // The underscore forms are listed to users but refused: only the shown words match.
  for (const char* text : {"rolling_back", "rolled_back", "Rolling back", "IN_PROGRESS", "Paused", " failed",
                           "failed ", "aborted", "ABORTING"}) {
    util::Result<std::string> got = ParseStatus(text);
    ASSERT_TRUE(got.err) << text;
    EXPECT_EQ(got.value, "unknown");
    EXPECT_EQ(*got.err, std::string("Could not parse status (") + text +
                            "), expected to be one of (in_progress, paused, completed, rolling_back, rolled_back, "
                            "failed)");
  }
}

TEST(ParseAlgorithm, TakesTheListedWordsAsTypedAndNothingElse) {
  // create lists these words when it refuses one; its algorithm flag defaults to "rb".
  EXPECT_NE(std::find(Algorithms.begin(), Algorithms.end(), "rb"), Algorithms.end());
  for (const std::string& text : Algorithms) {
    util::Result<std::string> got = ParseAlgorithm(text);
    EXPECT_FALSE(got.err) << text;
    EXPECT_EQ(got.value, text);
  }
  for (const char* text : {"RB", " rb", "rb ", "", "Rorb", "r b", "rb,rorb"}) {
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
