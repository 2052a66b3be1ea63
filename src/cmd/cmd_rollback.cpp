// quillmar-rollback: stops a deployment, returns it to its initial state and prints it
// as it now stands.
#include <string>

#include "cmd/command_steps.h"
#include "cmd/multi_cmd.h"
#include "cmd/render.h"
#include "i18n/translate.h"
#include "model/codec.h"
#include "model/records.h"
#include "util/visible_text.h"

namespace quillmar {
namespace {

// Statuses from 300 upward are the ones that come back without an error but are not a success, so
// the check after the abort treats every one of them as a refused abort.
constexpr int kFirstRedirectStatus = 300;

}  // namespace

util::Error MultiCmd::rollback() {
  flags::FlagSet flagSet("rollback");
  FlagSetDescriptor descriptor{"rollback", 1, &flagSet};
  // One positional argument is expected, and passing true makes the flag handling fail when the
  // host configuration has no targeted space GUID or name; on success, element 0 is the word typed
  // after the command name.
  util::Result<std::vector<std::string>> parsed = parseFlagset(descriptor, true);
  if (parsed.err) return flagHandlingError(parsed.err, true);
  const std::string& deploymentIdOrLabelValue = parsed.value.at(0);

  // The lookup turns the typed label or id into a record, so the abort uses the deployment's own
  // id and the phase it is in right now.
  util::Result<model::Deployment> deployment = getDeploymentByLabelOrId(deploymentIdOrLabelValue);
  if (deployment.err) {
    ui->Say(FailureColor("FAILED"));
    return deployment.err;
  }
  const std::string& id = deployment.value.Id;
  const model::CmdAbort cmdAbort{deployment.value.CurrentPhase};
  const std::string body = model::EncodeJson(cmdAbort);
  // The abort is a "PUT" to "/update/<escaped id>/action/abort/" whose body names that phase; no
  // decoder is passed, so any answer body is ignored.
  RequestOutcome outcome = doRequest(kPUT, deploymentPath(id, "/action/abort/"), nullptr, &body);
  if (outcome.err) {
    ui->Say(FailureColor("FAILED"));
    return outcome.err;
  }
  // The client turns 400 and above into errors; an unfollowed redirect is no acceptance either.
  if (outcome.answer && outcome.answer->statusCode >= kFirstRedirectStatus) {
    // Unlike the other failures, this one prints no "FAILED"; the dispatcher prints the returned
    // text, with the id in its visible one-line form.
    return T("Error rolling back deployment ({{.Id}})\n", {{"Id", util::VisibleOneLine(id)}});
  }

  ui->Say(deploymentOpeningLine(*this, "Rolling back deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
                                deploymentIdOrLabelValue));
  // A second lookup by id, not by the typed label, so the record printed shows the state after the
  // abort was accepted.
  util::Result<model::Deployment> rolledBackDeployment = getDeploymentByLabelOrId(id);
  if (rolledBackDeployment.err) {
    ui->Say(FailureColor("FAILED"));
    return rolledBackDeployment.err;
  }
  ui->Say(SuccessColor("OK"));
  DumpDeployment2(*this, rolledBackDeployment.value);
  return std::nullopt;
}

}  // namespace quillmar
