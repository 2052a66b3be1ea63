#pragma once
// Phase names, status and algorithm words, and the parsers of the words users type.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "util/result.h"

namespace model {

// "Initial", "Rampup", "Test", "Rampdown", "Final", indexed by phase number.
extern const std::array<std::string, 5> phases;
// "in_progress", "paused", "completed", "rolling_back", "rolled_back", "failed".
extern const std::vector<std::string> Statuses;
// "rb", "rorb".
extern const std::vector<std::string> Algorithms;

// The phase's name; a number outside 0..4 gives a text that is none of the five names.
std::string PhaseString(Phase phase);
bool PhaseBefore(Phase a, Phase b);
bool PhaseEqual(Phase a, Phase b);

util::Result<Phase> ParsePhase(std::string_view text);
util::Result<std::string> ParseStatus(std::string_view text);
util::Result<std::string> ParseAlgorithm(std::string_view text);
util::Result<std::optional<CmdStep>> NewCmdStep(Phase fromPhase, Phase toPhase, const StepType& stepType);
std::string DeploymentStatus(const Deployment& deployment);

}  // namespace model
