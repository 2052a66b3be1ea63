// check-status: print the deployment's status and, when one is expected, tell whether it
// is there or wait for it.
#include <utility>

#include "cmd/checking_commands.h"
#include "cmd/poller.h"
#include "flags/flag_set.h"
#include "i18n/translate.h"
#include "model/phases.h"
#include "util/clock.h"
#include "util/duration.h"
#include "display/labels.h"
#include "util/output.h"
#include "display/time_texts.h"
#include "util/strings.h"
#include "util/visible_text.h"

namespace quillmar {
namespace {

// The word the status test and the model read for the word typed. The flag's help and
// the refusal list the rolling-back words as "rolling_back" and "rolled_back", while the
// model reads them, and a deployment's status shows them, with a blank: each listed
// word stands for the word with the blank. Any other word is taken as typed.
std::string statusWordOf(const std::string& typed) {
  if (typed == "rolling_back") return "rolling back";
  if (typed == "rolled_back") return "rolled back";
  return typed;
}

// The status test compares with the word that the service's status turns into
// ("rolled back" with its blank).
bool hasStatus(const model::Deployment& deployment, const std::string& statusWord) {
  return model::DeploymentStatus(deployment) == statusWord;
}

// The poller's part: report each re-read, tell when the expected status is there.
PollSteps pollUntilStatus(MultiCmd& c, const StatusCheck& check, util::UnixNanos startTime, DeploymentReader read) {
  const std::string id = check.deploymentIdOrLabelValue;
  const std::string shownId = util::VisibleOneLine(id);
  const std::string shownStatusValue = util::VisibleOneLine(check.statusValue);
  const std::string statusWord = statusWordOf(check.statusValue);
  const bool quiet = check.quietValue;
  PollSteps steps;
  steps.read = [read = std::move(read), id] { return read(id); };
  steps.readFailed = [&c, shownId](const std::string& err) {
    endAfterFailedReRead(
        c, T("Error checking status for deployment ({{.Id}}): {{.Err}}\n", {{"Id", shownId}, {"Err", err}}));
  };
  steps.refreshed = [&c, shownId, statusWord, shownStatusValue, quiet, startTime](const model::Deployment& fresh) {
    const std::string coloredStatus = util::ColoredDeploymentStatus(fresh);
    if (!quiet) {
      c.ui->Say(
          T("Refreshed deployment after {{.Time}}: current status = {{.Status}}, status to wait for = {{.Value}}\n",
            {{"Time", util::FormatTimeRemaining(util::Now() - startTime)},
             {"Status", coloredStatus},
             {"Value", shownStatusValue}}));
    }
    if (!hasStatus(fresh, statusWord)) return false;
    if (!quiet) {
      util::WriteStdout(T("Reached expected status ({{.Status}}) for deployment ({{.Id}})\n",
                          {{"Status", coloredStatus}, {"Id", shownId}}));
    }
    return true;
  };
  steps.reachedText = "status reached";
  return steps;
}

}  // namespace

util::Error checkStatus(MultiCmd& c, const StatusCheck& check, DeploymentReader read) {
  const std::string& id = check.deploymentIdOrLabelValue;
  const std::string statusWord = statusWordOf(check.statusValue);
  util::Result<std::string> statusToCheck = model::ParseStatus(statusWord);
  if (statusToCheck.err) {
    return T("Error checking status for deployment ({{.Id}}): status must be one of ({{.ValuesAllowed}})\n",
             {{"Id", util::VisibleOneLine(id)}, {"ValuesAllowed", util::Join(Startup().statusValuesAllowed, ", ")}});
  }

  util::Duration durationToWait = 0;
  if (!check.waitValue.empty()) {
    // The flag handling has already refused a wait that is not a duration.
    util::Result<util::Duration> parsed = util::ParseDuration(check.waitValue);
    if (parsed.err) return parsed.err;
    durationToWait = parsed.value;
  }

  util::Result<model::Deployment> first = readBeforeCheck(c, read, id);
  if (first.err) return first.err;
  const std::string firstColoredStatus = util::ColoredDeploymentStatus(first.value);
  c.ui->Say(firstColoredStatus);

  if (statusToCheck.value.empty()) return std::nullopt;
  if (hasStatus(first.value, statusWord)) return std::nullopt;
  if (check.waitValue.empty()) return "FAILED: " + util::VisibleOneLine(model::DeploymentStatus(first.value));

  const util::UnixNanos startTime = util::Now();
  util::Result<std::optional<std::string>> waited =
      WaitForPoller(durationToWait, pollUntilStatus(c, check, startTime, std::move(read)));
  if (waited.err) return waited.err;
  if (waited.value) {
    c.debug(*waited.value + ": " + statusToCheck.value);
    return std::nullopt;
  }
  return T(
      "Error waiting for deployment ({{.Id}}) in status ({{.Status}}) to reach status ({{.Reach}}), timeout of "
      "{{.Time}} reached\n",
      {{"Id", c.EntityNameColor(util::VisibleOneLine(id))},
       {"Status", firstColoredStatus},
       {"Reach", util::VisibleOneLine(check.statusValue)},
       {"Time", util::FormatDuration(durationToWait)}});
}

util::Error MultiCmd::check_status() {
  StatusCheck check;
  flags::FlagSet flagSet("check-status");
  const std::string statusHelp = "a deployment status such as in_progress, or rolled_back";
  flagSet.StringVar(&check.statusValue, "status", "", statusHelp);
  flagSet.StringVar(&check.statusValue, "s", "", statusHelp + " (shorthand)");
  defineWaitAndQuietFlags(flagSet, &check.waitValue, "", &check.quietValue);
  util::Result<std::string> label = parseCheckingFlags(*this, flagSet);
  if (label.err) return label.err;
  check.deploymentIdOrLabelValue = label.value;
  return checkStatus(*this, check, serviceReader(*this));
}

}  // namespace quillmar
