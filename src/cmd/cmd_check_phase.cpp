// check-phase: is the deployment in (or past) the wanted phase, and if not yet, wait for it.
#include <utility>

#include "cmd/checking_commands.h"
#include "cmd/poller.h"
#include "flags/flag_set.h"
#include "i18n/translate.h"
#include "model/phases.h"
#include "util/clock.h"
#include "util/duration.h"
#include "util/output.h"
#include "display/time_texts.h"
#include "util/strings.h"
#include "util/visible_text.h"

namespace quillmar {
namespace {

// Phase 0 is the starting phase and cannot be waited for, so only 1 to 4 pass. This matches the
// words listed by AllowedPhaseWords.
bool isWaitablePhase(model::Phase phase) { return phase >= 1 && phase <= 4; }

// The poller's part: report each re-read, tell when the wanted phase is there.
PollSteps pollUntilPhase(MultiCmd& c, const PhaseCheck& check, model::Phase phaseToCheck, util::UnixNanos startTime,
                         DeploymentReader read) {
  // The steps may run after checkPhase returns, so they capture copies of the id, its one-line
  // form and the quiet flag rather than references into `check`.
  const std::string id = check.deploymentIdOrLabelValue;
  const std::string shownId = util::VisibleOneLine(id);
  const bool quiet = check.quietValue;
  PollSteps steps;
  // Each poll re-reads the same label or id as typed, through the reader moved in here.
  steps.read = [read = std::move(read), id] { return read(id); };
  steps.readFailed = [&c, shownId](const std::string& err) {
    // This call never returns, so a failed re-read ends the whole process instead of the wait.
    endAfterFailedReRead(c, T("Error checking phase for deployment ({{.Id}}): {{.Err}}\n",
                              {{"Id", shownId}, {"Err", err}}));
  };
  // Returning true ends the wait. Elapsed time in the progress line counts from startTime, which
  // is set just before polling.
  steps.refreshed = [shownId, quiet, phaseToCheck, startTime](const model::Deployment& fresh) {
    if (!quiet) {
      util::WriteStdout(
          T("Refreshed deployment after {{.Time}}: current phase = {{.Current}}, phase to wait for = {{.Phase}}\n",
            {{"Time", util::FormatTimeRemaining(util::Now() - startTime)},
             {"Current", model::PhaseString(fresh.CurrentPhase)},
             {"Phase", model::PhaseString(phaseToCheck)}}));
    }
    // Here only the exact phase ends the wait, while the first check also accepts a later phase.
    if (!model::PhaseEqual(fresh.CurrentPhase, phaseToCheck)) return false;
    if (!quiet) {
      util::WriteStdout(T("Reached expected phase ({{.Phase}}) for deployment ({{.Id}})\n",
                          {{"Phase", model::PhaseString(phaseToCheck)}, {"Id", shownId}}));
    }
    return true;
  };
  steps.reachedText = "phase reached";
  return steps;
}

}  // namespace

util::Error checkPhase(MultiCmd& c, const PhaseCheck& check, DeploymentReader read) {
  const std::string& id = check.deploymentIdOrLabelValue;
  util::Result<model::Phase> parsed = model::ParsePhase(check.phaseValue);
  // A word that does not parse and a phase outside 1 to 4 get the same refusal, listing the
  // allowed words.
  if (parsed.err || !isWaitablePhase(parsed.value)) {
    return T("Error checking phase for deployment ({{.Value}}): phase must be one of ({{.AllowedValues}})\n",
             {{"Value", util::VisibleOneLine(id)}, {"AllowedValues", util::Join(Startup().phaseValuesAllowed, ", ")}});
  }
  const model::Phase phaseToCheck = parsed.value;

  // The wait is parsed before any read, so a bad duration costs no service call.
  util::Result<util::Duration> durationToWait = util::ParseDuration(check.waitValue);
  if (durationToWait.err) {
    return T(
        "Error checking phase for deployment, could not parse wait as a duration (eg. 1s, 2m, 1.5h, 1h30m, "
        "etc..): {{.Err}}\n",
        {{"Err", *durationToWait.err}});
  }
  // This is formatted once and reused by the waiting line and the timeout message.
  const std::string waitText = util::FormatDuration(durationToWait.value);

  util::Result<model::Deployment> first = readBeforeCheck(c, read, id);
  // readBeforeCheck has already printed "FAILED".
  if (first.err) return first.err;
  const model::Phase currentPhase = first.value.CurrentPhase;
  const std::string currentName = model::PhaseString(currentPhase);
  const std::string wantedName = model::PhaseString(phaseToCheck);
  const std::string recordId = util::VisibleOneLine(first.value.Id);

  // A wanted phase before the current one counts as success. For example, waiting for phase 1
  // while the deployment is in phase 2 returns at once.
  if (model::PhaseBefore(phaseToCheck, currentPhase)) {
    if (!check.quietValue) {
      c.ui->Say(T("Current phase ({{.Current}}) after desired phase ({{.Check}})\n",
                  {{"Current", currentName}, {"Check", wantedName}}));
    }
    return std::nullopt;
  }
  if (model::PhaseEqual(phaseToCheck, currentPhase)) {
    if (!check.quietValue) c.ui->Say(T("Already in expected phase ({{.Phase}})\n", {{"Phase", currentName}}));
    return std::nullopt;
  }

  // Polling starts only when the current phase is before the wanted one.
  if (!check.quietValue) {
    util::WriteStdout(
        T("Waiting {{.Time}} for deployment ({{.Id}}) to transition from current phase ({{.Current}}) to phase "
          "({{.Phase}})\n",
          {{"Time", waitText}, {"Id", recordId}, {"Current", currentName}, {"Phase", wantedName}}));
  }
  const util::UnixNanos startTime = util::Now();
  util::Result<std::optional<std::string>> waited =
      WaitForPoller(durationToWait.value, pollUntilPhase(c, check, phaseToCheck, startTime, std::move(read)));
  // A poller error is returned. A set value means the phase was reached, and an empty value means
  // the wait ran out.
  if (waited.err) return waited.err;
  if (waited.value) {
    // The text the poller gives back on success is logged with the wanted phase's name appended.
    c.debug(*waited.value + ": " + wantedName);
    return std::nullopt;
  }
  // The timeout message names the phase from the first read, not the last re-read.
  return T(
      "Error waiting for deployment ({{.Id}}) in phase ({{.Phase}}) to reach phase ({{.Check}}), timeout of "
      "{{.Time}} reached\n",
      {{"Id", recordId}, {"Phase", currentName}, {"Check", wantedName}, {"Time", waitText}});
}

util::Error MultiCmd::check_phase() {
  PhaseCheck check;
  flags::FlagSet flagSet("check-phase");
  const std::string& phaseHelp = Startup().phaseHelp;
  // The default is "rampup" and, with the "1m" wait below, check-phase waits unless told
  // otherwise.
  flagSet.StringVar(&check.phaseValue, "phase", "rampup", phaseHelp);
  flagSet.StringVar(&check.phaseValue, "p", "rampup", phaseHelp + " (shorthand)");
  defineWaitAndQuietFlags(flagSet, &check.waitValue, "1m", &check.quietValue);
  util::Result<std::string> label = parseCheckingFlags(*this, flagSet);
  if (label.err) return label.err;
  check.deploymentIdOrLabelValue = label.value;
  return checkPhase(*this, check, serviceReader(*this));
}

}  // namespace quillmar
