// quillmar-show, -delete, -pause and -resume: one call each on a deployment named by its
// label or id. Pause and resume are one procedure with different words.
#include <string>

#include "cmd/command_steps.h"
#include "cmd/multi_cmd.h"
#include "cmd/render.h"
#include "i18n/translate.h"
#include "model/records.h"
#include "util/output.h"
#include "util/visible_text.h"

namespace quillmar {
namespace {

// 204 is the only status that the delete command takes as a completed removal.
constexpr int kNoContent = 204;

// Opening of every command here: the flag handling, then the label or id as typed.
util::Result<std::string> labelOrIdArgument(MultiCmd& c, flags::FlagSet& flagSet) {
  // The flag set's name becomes the command key, so it must match a command in the metadata or the
  // usage lookup in the flag handling fails; one positional word is expected and a targeted space
  // is required.
  FlagSetDescriptor descriptor{flagSet.Name(), 1, &flagSet};
  util::Result<std::vector<std::string>> parsed = c.parseFlagset(descriptor, true);
  // flagHandlingError always returns a text, so dereferencing it is sound; the wrapped message
  // gets a trailing newline.
  if (parsed.err) return util::Result<std::string>::failure(*flagHandlingError(parsed.err, true));
  // Only element 0 is taken, because the flag handling returns exactly the expected number of
  // positional words on success.
  return {parsed.value.at(0), std::nullopt};
}

// Pause and resume: an opening line, one "PUT" without body, "OK" for any answer below 400.
util::Error putAction(MultiCmd& c, const std::string& key, std::string_view openingMessage, std::string_view action) {
  flags::FlagSet flagSet(key);
  util::Result<std::string> deploymentIdOrLabelValue = labelOrIdArgument(c, flagSet);
  if (deploymentIdOrLabelValue.err) return deploymentIdOrLabelValue.err;
  // The opening line is printed before the request, so it also appears when the request fails.
  c.ui->Say(deploymentOpeningLine(c, openingMessage, deploymentIdOrLabelValue.value));
  // The typed label or id goes straight into the path, percent-encoded, with no lookup first; the
  // answer body is not read, and any answer that does not come back as an error counts as success.
  RequestOutcome outcome = c.doRequest(kPUT, deploymentPath(deploymentIdOrLabelValue.value, action), nullptr, nullptr);
  if (outcome.err) {
    c.ui->Say(c.FailureColor("FAILED"));
    return outcome.err;
  }
  c.ui->Say(c.SuccessColor("OK"));
  return std::nullopt;
}

}  // namespace

util::Error MultiCmd::show() {
  flags::FlagSet flagSet("show");
  util::Result<std::string> deploymentIdOrLabel = labelOrIdArgument(*this, flagSet);
  if (deploymentIdOrLabel.err) return deploymentIdOrLabel.err;
  ui->Say(deploymentOpeningLine(*this, "Showing status for deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
                                deploymentIdOrLabel.value));
  // The decoder fills res during doRequest, so res must stay in scope until that call returns.
  model::Deployment res;
  const ResponseDecoder decoder = decodeInto(res);
  RequestOutcome outcome = doRequest(kGET, deploymentPath(deploymentIdOrLabel.value, "/"), &decoder, nullptr);
  if (outcome.err) {
    ui->Say(FailureColor("FAILED"));
    return outcome.err;
  }
  ui->Say(SuccessColor("OK"));
  ui->Say("");
  DumpDeployment2(*this, res);
  return std::nullopt;
}

util::Error MultiCmd::delete_() {
  flags::FlagSet flagSet("delete");
  bool forceValue = false;
  // Both spellings write into forceValue, so either "-force" or "-f" turns on forced deletion.
  flagSet.BoolVar(&forceValue, "force", false, "Allow deletion of deployments that have not yet finished.");
  flagSet.BoolVar(&forceValue, "f", false, "Force regardless of deployment state." + std::string(kShorthandSuffix));
  util::Result<std::string> deploymentIdOrLabelValue = labelOrIdArgument(*this, flagSet);
  if (deploymentIdOrLabelValue.err) return deploymentIdOrLabelValue.err;
  const std::string& x = deploymentIdOrLabelValue.value;

  ui->Say(deploymentOpeningLine(*this, "Deleting deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...", x));
  // The query is added after the path is built, so the '?' is never percent-encoded.
  const std::string forceSuffix = forceValue ? "?force=true" : "";
  RequestOutcome outcome = doRequest(kDELETE, deploymentPath(x, "/") + forceSuffix, nullptr, nullptr);
  if (outcome.err) {
    ui->Say(FailureColor("FAILED"));
    return outcome.err;
  }
  // Only "No Content" confirms the removal; any other answer leaves the deployment listed.
  if (!outcome.answer || outcome.answer->statusCode != kNoContent) {
    // No "FAILED" is printed here; the hint to roll back comes from the usual cause of a refusal,
    // a deployment that has not finished.
    return T("Error deleting deployment ({{.Id}}), may need to 'rollback' the deployment first\n",
             {{"Id", util::VisibleOneLine(x)}});
  }
  ui->Say(SuccessColor("OK"));
  // The success message goes directly to standard output rather than through ui, after the "OK"
  // line.
  util::WriteStdout(T("Successfully deleted deployment ({{.Id}})\n", {{"Id", util::VisibleOneLine(x)}}));
  return std::nullopt;
}

util::Error MultiCmd::pause() {
  // The key "pause" must match the metadata command name, because the flag handling looks up usage
  // under it.
  return putAction(*this, "pause", "Pausing deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
                   "/action/pause/");
}

util::Error MultiCmd::resume() {
  // Same procedure as pause; only the key, the message and the action path differ.
  return putAction(*this, "resume", "Resuming deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
                   "/action/resume/");
}

}  // namespace quillmar
