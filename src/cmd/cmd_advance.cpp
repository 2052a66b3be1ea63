// quillmar-advance: moves a deployment from its current phase to the next.
#include <cstdint>
#include <string>

#include "cmd/command_steps.h"
#include "cmd/multi_cmd.h"
#include "i18n/translate.h"
#include "model/codec.h"
#include "model/phases.h"
#include "model/records.h"

namespace quillmar {
namespace {

// The phase after `phase`, wrapping at the top of the 32-bit range as the service's
// own arithmetic does, so that the step builder refuses it instead of overflowing.
model::Phase nextPhase(model::Phase phase) {
  return static_cast<model::Phase>(static_cast<std::uint32_t>(phase) + 1U);
}

}  // namespace

util::Error MultiCmd::step() {
  flags::FlagSet flagSet("advance");
  bool force = false;
  flagSet.BoolVar(&force, "force", false, "Will force a step even if autotransition is true (fast-forward behavior)");
  flagSet.BoolVar(&force, "f", false, "Force regardless of deployment state." + std::string(kShorthandSuffix));
  FlagSetDescriptor descriptor{"advance", 1, &flagSet};
  util::Result<std::vector<std::string>> parsed = parseFlagset(descriptor, true);
  if (parsed.err) return flagHandlingError(parsed.err, true);
  const std::string& deploymentIdOrLabelValue = parsed.value.at(0);

  util::Result<model::Deployment> deployment = getDeploymentByLabelOrId(deploymentIdOrLabelValue);
  if (deployment.err) return T("Error trying to advance phase: {{.Err}}\n", {{"Err", *deployment.err}});
  if (deployment.value.AutoTransition && !force) {
    return T("Error in step command: Must supply -{{.Force}} option when Deployment has autotransition == true\n",
             {{"Force", "force"}});
  }
  // The flag alone decides: a manual deployment advanced with it is fast-forwarded too.
  const model::StepType stepType = force ? "fast-forward" : "normal";
  const model::Phase currentPhase = deployment.value.CurrentPhase;
  util::Result<std::optional<model::CmdStep>> cmdStep = model::NewCmdStep(currentPhase, nextPhase(currentPhase), stepType);
  if (cmdStep.err || !cmdStep.value) {
    return T("Error trying to advance phase: {{.Err}}\n", {{"Err", cmdStep.err.value_or("")}});
  }

  ui->Say(deploymentOpeningLine(*this, "Advancing deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
                                deploymentIdOrLabelValue));
  const std::string body = model::EncodeJson(*cmdStep.value);
  RequestOutcome outcome = doRequest(kPUT, deploymentPath(deployment.value.Id, "/action/step/"), nullptr, &body);
  if (outcome.err) {
    ui->Say(FailureColor("FAILED"));
    return outcome.err;
  }
  ui->Say(SuccessColor("OK"));
  return std::nullopt;
}

}  // namespace quillmar
