// quillmar-create: starts a deployment from a start group to a successor group in
// three timed phases.
#include <string>
#include <vector>

#include "cmd/command_steps.h"
#include "cmd/multi_cmd.h"
#include "cmd/render.h"
#include "i18n/translate.h"
#include "model/codec.h"
#include "model/phases.h"
#include "model/records.h"
#include "util/output.h"
#include "display/time_texts.h"
#include "util/strings.h"
#include "util/visible_text.h"

namespace quillmar {
namespace {

// HTTP 201 Created, the only status begin() accepts.
constexpr int kCreated = 201;

// Appended to the help of the test and rampdown flags.
const std::string kPhaseDurationTail =
    " Time can also be specified in this fashion: 30m for 30 minutes, 15h for 15 hours, 5.5h for 5 hours and 30 "
    "minutes, 100s for 100 seconds.";

const std::string kAlgorithmHelp =
    "Specifies how the origin/destination apps or container groups are scaled during the rampup phase.\n"
    " Possible values are:\n"
    "  rb:   red/black. You need the resources for 2*n instances. Since original version and new version run all "
    "instances at the same time.\n"
    "  rorb: resource optimized red/black. You need the resources for n+1 instances. Whenever an instance of the new "
    "version is started, an instance of the original version is removed.\n"
    " (If not specified, rb will be used.)";

// One field for each flag pair, filled when the set is parsed. `manual` is stored inverted as
// AutoTransition.
struct CreateFlags {
  std::string rampup;
  std::string test;
  std::string rampdown;
  std::string label;
  std::string description;
  bool manual = false;
  bool quiet = false;
  std::string algorithm;
};

// Each call binds a long and a short name to one field. The defaults are 300s, 900s and 300s for
// the three phases, and "rb" for the algorithm.
void defineCreateFlags(flags::FlagSet& flagSet, CreateFlags& f) {
  defineTextFlagPair(flagSet, &f.rampup, "rampup", "u", "300s", "The duration of the rampup phase of SUCCESSOR.");
  defineTextFlagPair(flagSet, &f.test, "test", "t", "900s",
                     "The duration, in seconds, of the test phase of SUCCESSOR." + kPhaseDurationTail);
  defineTextFlagPair(flagSet, &f.rampdown, "rampdown", "w", "300s",
                     "The duration, in seconds, of the rampdown phase of SUCCESSOR." + kPhaseDurationTail);
  defineTextFlagPair(flagSet, &f.label, "label", "l", "", "A label to refer to the deployment in subsequent commands.");
  defineTextFlagPair(flagSet, &f.description, "description", "d", "", " Freeform text describing the deployment.");
  defineBoolFlagPair(flagSet, &f.manual, "manual", "m", false,
                     "Wait for `cf quillmar-advance` to transition to the next phase.  Turn off auto-transition.");
  defineBoolFlagPair(flagSet, &f.quiet, "quiet", "q", false,
                     "On success, return limited information, e.g. the new deployment's uuid");
  defineTextFlagPair(flagSet, &f.algorithm, "algorithm", "a", "rb", kAlgorithmHelp);
}

// The three phase lengths in whole seconds, read in the order rampup, test, rampdown;
// the first unreadable one decides the error.
util::Result<model::TransitionSpec> phaseSpecs(const CreateFlags& f) {
  // The entries refer to the texts in `f`, and their order fixes which TransitionSpec slot each
  // phase fills, with ids 1, 2 and 3.
  const struct {
    const char* flag;
    const std::string& text;
    model::Phase id;
  } phases[] = {{"rampup", f.rampup, 1}, {"test", f.test, 2}, {"rampdown", f.rampdown, 3}};
  model::TransitionSpec transition{};
  // The loop runs over transition.size() entries of the table.
  for (std::size_t i = 0; i < transition.size(); ++i) {
    util::Result<std::int32_t> seconds = util::StringToSeconds(phases[i].text);
    if (seconds.err) {
      // For example, an unreadable test length gives "Flag --test: " followed by the reader's
      // error and a newline.
      return util::Result<model::TransitionSpec>::failure(std::string("Flag --") + phases[i].flag + ": " +
                                                          *seconds.err + "\n");
    }
    transition[i] = model::PhaseSpec{seconds.value, phases[i].id};
  }
  return {transition, std::nullopt};
}

}  // namespace

util::Error MultiCmd::begin() {
  flags::FlagSet flagSet("create");
  CreateFlags f;
  defineCreateFlags(flagSet, f);
  // Two positional arguments are required: the start group, then the successor group.
  FlagSetDescriptor descriptor{"create", 2, &flagSet};
  util::Result<std::vector<std::string>> parsed = parseFlagset(descriptor, true);
  if (parsed.err) return flagHandlingError(parsed.err, true);
  const std::string& groupA = parsed.value.at(0);
  const std::string& groupB = parsed.value.at(1);

  // Phase lengths are checked before the algorithm, so a bad duration is reported first. Nothing
  // is sent until both pass.
  util::Result<model::TransitionSpec> phases = phaseSpecs(f);
  if (phases.err) return phases.err;
  // The algorithm is only checked here. The request carries the text as typed.
  if (model::ParseAlgorithm(f.algorithm).err) {
    return T("Error checking algorithm value: algorithm must be one of ({{.AllowedValues}})\n",
             {{"AllowedValues", util::Join(model::Algorithms, ", ")}});
  }

  model::CmdBegin cmdBegin;
  cmdBegin.Phases = phases.value;
  cmdBegin.Description = f.description;
  cmdBegin.Label = f.label;
  cmdBegin.GroupA = groupA;
  cmdBegin.GroupB = groupB;
  cmdBegin.Algorithm = f.algorithm;
  // With --manual the service does not move phases on its own, and the advance command has to be
  // used.
  cmdBegin.AutoTransition = !f.manual;

  if (!f.quiet) {
    // Names are flattened to one line before colouring, so a group name with a line break cannot
    // split the message.
    ui->Say(T("Creating deployment from {{.GroupA}} to {{.GroupB}} in space {{.SpaceName}}, algorithm is "
              "'{{.Algorithm}}'...",
              {{"GroupA", EntityNameColor(util::VisibleOneLine(groupA))},
               {"GroupB", EntityNameColor(util::VisibleOneLine(groupB))},
               {"SpaceName", EntityNameColor(util::VisibleOneLine(targetedSpaceGuid(*this)))},
               {"Algorithm", EntityNameColor(util::VisibleOneLine(f.algorithm))}}));
  }

  model::Deployment deployment;
  // The decoder fills the local record from the response body. It is read only after the status
  // check below.
  const ResponseDecoder decoder = decodeInto(deployment);
  const std::string body = model::EncodeJson(cmdBegin);
  RequestOutcome outcome = doRequest(kPOST, "/update/", &decoder, &body);
  if (outcome.err) {
    ui->Say(FailureColor("FAILED"));
    return outcome.err;
  }
  // Only "Created" is success: any other status below 400 (200 included) means the
  // service did not start the deployment as asked.
  const int status = outcome.answer ? outcome.answer->statusCode : 0;
  if (status != kCreated) {
    ui->Say(FailureColor("FAILED"));
    return T("Error creating deployment deployment: {{.Status}}\n", {{"Status", std::to_string(status)}});
  }
  // Quiet mode prints only the new id, with no "OK" and no record dump.
  if (f.quiet) {
    util::WriteStdout(util::VisibleOneLine(deployment.Id) + "\n");
    return std::nullopt;
  }
  ui->Say(SuccessColor("OK"));
  ui->Say("");
  // The decoded record is printed between two blank lines.
  DumpDeployment2(*this, deployment);
  ui->Say("");
  // Printed as it stands, in every language.
  ui->Say("Created deployment");
  return std::nullopt;
}

}  // namespace quillmar
