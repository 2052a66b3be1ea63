/*
 * Converts between phase numbers and phase names, checks the status and algorithm words a user
 * types against fixed tables, builds step commands, and turns a deployment's service status back
 * into a user word. Each parser returns a util::Result whose error text lists the accepted words.
 * ParsePhase title-cases its input before comparing it, so "rampup" matches "Rampup". Status and
 * algorithm words must match exactly. DeploymentStatus undoes the ParseStatus mapping for the two
 * rollback states.
 */
#include "model/phases.h"

#include <string>

#include "model/text_case.h"
#include "util/strings.h"

namespace model {

// Each phase number is the index of its name here, which both PhaseString and ParsePhase rely on.
const std::array<std::string, 5> phases = {"Initial", "Rampup", "Test", "Rampdown", "Final"};
const std::vector<std::string> Statuses = {"in_progress", "paused",      "completed",
                                           "rolling_back", "rolled_back", "failed"};
const std::vector<std::string> Algorithms = {"rb", "rorb"};

namespace {

// The index of "Final" in phases.
constexpr Phase kFinalPhase = 4;

}  // namespace

std::string PhaseString(Phase phase) {
  // The range is checked before indexing, so phase 7 gives "Phase(7)" rather than reading past the
  // array.
  if (phase >= 0 && phase < static_cast<Phase>(phases.size())) return phases[static_cast<std::size_t>(phase)];
  // Only service data can hold other numbers; the text must not pass for a phase name.
  return "Phase(" + std::to_string(phase) + ")";
}

bool PhaseBefore(Phase a, Phase b) { return a < b; }

bool PhaseEqual(Phase a, Phase b) { return a == b; }

util::Result<Phase> ParsePhase(std::string_view text) {
  // Only word-initial letters are raised, so "test" becomes "Test" and matches index 2. "TEST" is
  // left unchanged and fails.
  const std::string titled = TitleWords(text);
  for (std::size_t i = 0; i < phases.size(); ++i) {
    if (titled == phases[i]) return {static_cast<Phase>(i), std::nullopt};
  }
  return util::Result<Phase>::failure("Could not parse phase string (" + std::string(text) +
                                      "), expected to be one of (" + util::Join(phases, ", ") + ")");
}

util::Result<std::string> ParseStatus(std::string_view text) {
  struct Word {
    std::string_view user;
    std::string_view service;
  };
  // The first entry whose user word equals the text exactly, case included, gives the service
  // word. For example, "rolling back" gives "ABORTING".
  static constexpr Word kWords[] = {
      {"", ""},
      {"rolling back", "ABORTING"},
      {"rolled back", "ABORTED"},
      {"in_progress", "IN_PROGRESS"},
      {"failed", "FAILED"},
      {"paused", "PAUSED"},
      {"completed", "COMPLETED"},
  };
  for (const Word& word : kWords) {
    if (text == word.user) return {std::string(word.service), std::nullopt};
  }
  return util::Result<std::string>::failure("Could not parse status (" + std::string(text) +
                                                "), expected to be one of (" + util::Join(Statuses, ", ") + ")",
                                            "unknown");
}

util::Result<std::string> ParseAlgorithm(std::string_view text) {
  for (const std::string& algorithm : Algorithms) {
    if (text == algorithm) return {algorithm, std::nullopt};
  }
  return util::Result<std::string>::failure("Could not parse algorithm string (" + std::string(text) +
                                                "), expected to be one of (" + util::Join(Algorithms, ", ") + ")",
                                            "unknown");
}

util::Result<std::optional<CmdStep>> NewCmdStep(Phase fromPhase, Phase toPhase, const StepType& stepType) {
  using StepResult = util::Result<std::optional<CmdStep>>;
  // A backward or empty step is refused before the final phase is, so 4 -> 4 reports the order.
  if (!(toPhase > fromPhase)) return StepResult::failure("Illegal step specification, ToPhase must be after FromPhase");
  // A step such as 4 -> 5 passes the order check and is refused here.
  if (fromPhase == kFinalPhase) return StepResult::failure("Illegal step specification, cannot step from final phase");
  return {CmdStep{fromPhase, toPhase, stepType}, std::nullopt};
}

std::string DeploymentStatus(const Deployment& deployment) {
  // Lower-casing first lets "ABORTING" and "ABORTED" come back as the user words. Any other status
  // is only lower-cased, so "IN_PROGRESS" becomes "in_progress".
  std::string status = LowerText(deployment.Status);
  if (status == "aborting") return "rolling back";
  if (status == "aborted") return "rolled back";
  return status;
}

}  // namespace model
