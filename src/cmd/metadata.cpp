// The metadata record sent to the host, and the command-name helpers.
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

#include "build_info.h"
#include "cmd/multi_cmd.h"
#include "i18n/translate.h"

namespace quillmar {
namespace {

// This is both the metadata's plug-in name and the prefix that buildFullCommand puts before every
// command key.
constexpr const char* kPluginName = "quillmar";

// Continuation lines of the long option texts start after 39 blanks.
std::string joinContinued(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (const std::string_view* line = lines.begin(); line != lines.end(); ++line) {
    if (line != lines.begin()) out.append("\n").append(39, ' ');
    out += *line;
  }
  return out;
}

using OptionTexts = std::initializer_list<std::pair<std::string_view, std::string>>;

// One command of the metadata, built straight from its texts: the host gets the record
// once per process, so an intermediate table would only be built to be copied.
plugin::Command makeCommand(std::string_view key, std::string_view helpText, std::string usage,
                            OptionTexts ownOptions = {}) {
  // Every command gets these three options; a command's own options are inserted afterwards, so
  // insert_or_assign lets an own option with the same label replace the common text.
  static constexpr std::pair<std::string_view, std::string_view> kCommonOptions[] = {
      {"-verbose, -v",
       "Show REST communication with service as it is performed. Defaults to value of CF_TRACE environment "
       "variable."},
      {"-service-endpoint", "Override $CF_QUILLMAR_ENDPOINT with scheme://hostname:port of the quillmar service."},
      {"-timeout, -to TIME", "The amount of time before command times out.  Can be specified using 's', 'm', or 'h'."},
  };
  plugin::Command command;
  // For example, the key "show" becomes "quillmar-show", the same name that
  // getUsageForTrimmedCommand looks for.
  command.Name = buildFullCommand(key);
  command.HelpText = helpText;
  command.UsageDetails.Usage = std::move(usage);
  auto& options = command.UsageDetails.Options;
  for (const auto& [label, help] : kCommonOptions) options.insert_or_assign(std::string(label), std::string(help));
  // Options are keyed by label, so the order in the help follows the container, not the order
  // written here.
  for (const auto& [label, help] : ownOptions) options.insert_or_assign(std::string(label), help);
  return command;
}

// The eleven commands, in the order the host lists them.
std::vector<plugin::Command> commandList() {
  // The test and ramp-down options share this second line; ramp-up splits the same wording over
  // two lines of its own.
  constexpr std::string_view secondTimeLine =
      "Time can also be specified in this fashion: 30m for 30 minutes, 15h for 15 hours, 5.5h for 5 hours and 30 "
      "minutes, 100s for 100 seconds.";
  constexpr const char* waitHelp = "Waits for up to TIME to be achieved.";
  constexpr const char* quietHelp = "Just waits, doesn't show anything.";
  // The position in this array is the order in which the host lists the commands; there are eleven
  // entries, one for each key in the dispatch table.
  plugin::Command commands[] = {
      makeCommand(
          "service-info",
          "Reports version information about the CLI and Quillmar service. It also reports the cloud back ends enabled "
          "by the Quillmar service instance.",
          "  cf quillmar-service-info", {}),
      makeCommand(
          "create",
          "Initiates a deployment. The create command is the only command you need to know to get started. By default "
          "it will map and scale the new group, unmap the old group, and scale down the old group without your "
          "intervention.",
          "  cf quillmar-create <original_version> <new_version>",
          {
              {"-label, -l", "Specifies a label to refer to the deployment in subsequent commands."},
              {"-description, -d DESCRIPTION", "Specifies freeform text that describes the deployment."},
              {"-manual, -m",
               "Turns off auto-transition and waits for quillmar-advance command to transition to the next phase."},
              {"-quiet, -q", "Only displays the newly created deployment's ID."},
              {"-rampup, -u TIME",
               joinContinued({"Specifies the duration, in seconds, of the ramp-up phase of SUCCESSOR.",
                              "Time can also be specified in this fashion: 30m for 30 minutes, 15h for 15 hours, 5.5h "
                              "for 5 hours and 30 minutes,",
                              "100s for 100 seconds.", "(If not specified, 300s will be used.)"})},
              {"-test, -t TIME", joinContinued({"Specifies the duration, in seconds, of the test phase of SUCCESSOR.",
                                                secondTimeLine, "(If not specified, 900s will be used.)"})},
              {"-rampdown, -w TIME",
               joinContinued({"Specifies the duration, in seconds, of the ramp-down phase of SUCCESSOR.",
                              secondTimeLine, "(If not specified, 300s will be used.)"})},
              {"-algorithm, -a [rb|rorb]",
               joinContinued({"Specifies how the origin/destination apps or container groups are scaled during the "
                              "rampup phase.",
                              "Possible values are:",
                              "rb:   red/black. You need the resources for 2*n instances. Since original version and "
                              "new version run all instances at the same time.",
                              "rorb: resource optimized red/black. You need the resources for n+1 instances. Whenever "
                              "an instance of the new version is started, an instance of the original version is "
                              "removed.",
                              "(If not specified, rb will be used.)"})},
          }),
      makeCommand(
          "advance",
          "Advances a deployment to the next phase.  It is not to be used when autotransition is turned on unless the "
          "--force option is used.",
          "  cf quillmar-advance [<label|id>]", {{"-force, -f", "Forces advancement regardless of deployment state."}}),
      makeCommand("rollback", "Stops a deployment and returns it to the initial state.",
                  "  cf quillmar-rollback [<label|id>]", {}),
      makeCommand("pause", "Immediately stops scaling and mapping.", "  cf quillmar-pause [<label|id>]", {}),
      makeCommand("resume", "Resumes a paused deployment.", "  cf quillmar-resume [<label|id>]", {}),
      makeCommand("list", "Shows all active deployments in a Cirrowen space.", "  cf quillmar-list",
                  {{"-quiet, -q", "Suppresses most output"},
                   {"-all, -a", "Shows all deployments, including the completed ones."}}),
      makeCommand("show", "Shows information for a specific deployment.",
                  "  cf quillmar-show [<label|id>]\n\n      label|id : Specify deployment label or id to be shown.\n" +
                      std::string(17, ' ') + "If you need to look up the deployment ID or label,\n" +
                      std::string(17, ' ') + "you can run the cf quillmar-list --all command.",
                  {}),
      makeCommand("delete", "Removes a completed or rolled-back deployment from the results of cf quillmar-list.",
                  "  cf quillmar-delete [<label|id>]",
                  {{"-force, -f", "Allows deletion of deployments that have not yet finished."}}),
      makeCommand(
          "check-phase",
          "Checks if the current deployment is in the expected state and current state. If the --wait option is "
          "specified, the command will wait for deployment to reach the expected phase.",
          "  cf quillmar-check-phase [<label|id>]",
          {{"-phase, -p PHASE",
            "Where PHASE is either rampup, test, rampdown, or final.  Sets the desired goal mapping and group sizes."},
           {"-wait, -w TIME", waitHelp},
           {"-quiet, -q", quietHelp}}),
      makeCommand(
          "check-status",
          "Queries what the current deployment status is, or check if the current deployment's status matches the "
          "expected status.",
          "  cf quillmar-check-status [<label|id>]",
          {{"-wait, -w TIME", waitHelp},
           {"-quiet, -q", quietHelp},
           {"-status, -s PHASE",
            "Where PHASE is either in_progress, paused, completed, rolling_back, rolled_back, or failed.  "
            "Specifies the expected status for a deployment."}}),
  };
  // The commands are moved out of the local array into the vector, so no command record is copied.
  return {std::make_move_iterator(std::begin(commands)), std::make_move_iterator(std::end(commands))};
}

}  // namespace

// Takes the key exactly as given: an empty key gives "quillmar-".
std::string buildFullCommand(std::string_view trimmedCommand) {
  return std::string(kPluginName) + "-" + std::string(trimmedCommand);
}

std::string getTrimmedCommand(std::string_view fullCommand) {
  static constexpr std::string_view kPrefix = "quillmar-";
  std::string out;
  std::size_t i = 0;
  // Every occurrence of "quillmar-" is removed, not only a leading one: "quillmar-show" gives
  // "show", "quillmar-quillmar-list" gives "list", and "xquillmar-y" gives "xy". Text without the
  // prefix passes through unchanged.
  while (i < fullCommand.size()) {
    if (fullCommand.substr(i, kPrefix.size()) == kPrefix) {
      i += kPrefix.size();
    } else {
      out += fullCommand[i++];
    }
  }
  return out;
}

// Reads the build number text from the build information.
int getBuildNumberAsInt() { return getBuildNumberAsInt(buildinfo::kBuildNumber); }

int getBuildNumberAsInt(std::string_view text) {
  constexpr int kFallback = 999998;
  std::size_t i = 0;
  bool negative = false;
  // One leading '+' or '-' is accepted; a text that is empty or only a sign reaches the check
  // below and gives the fallback 999998.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return kFallback;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    // Any character other than a digit, such as a blank or a dot, makes the whole text fall back
    // to 999998; "12a" gives 999998.
    if (text[i] < '0' || text[i] > '9') return kFallback;
    value = value * 10 + (text[i] - '0');
    // The bound is one above the largest int32, so that "-2147483648" can pass before the sign is
    // applied; a larger magnitude stops at once, so a long run of digits cannot overflow the
    // 64-bit value.
    if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return kFallback;
  }
  if (negative) value = -value;
  // This second check rejects the one value the loop let through without a sign: "+2147483648"
  // gives 999998, while "-2147483648" is kept.
  if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min()) {
    return kFallback;
  }
  return static_cast<int>(value);
}

plugin::PluginMetadata MultiCmd::GetMetadata() {
  plugin::PluginMetadata metadata;
  metadata.Name = kPluginName;
  // The version is 0.1.<build number>, and the build number is 999998 when its text is not a plain
  // int32.
  metadata.Version = {0, 1, getBuildNumberAsInt()};
  metadata.MinCliVersion = {0, 0, 0};
  metadata.Commands = commandList();
  return metadata;
}

// Rebuilds the full metadata on each call and compares full names; the flag handling calls this
// with the descriptor's name, so an unknown key ends in the translated failure below.
util::Result<std::string> MultiCmd::getUsageForTrimmedCommand(std::string_view trimmedCommand) {
  const std::string wanted = buildFullCommand(trimmedCommand);
  for (const plugin::Command& command : GetMetadata().Commands) {
    if (command.Name == wanted) return {command.UsageDetails.Usage, std::nullopt};
  }
  return util::Result<std::string>::failure(
      T("Could not get usage for command ({{.Command}})", {{"Command", std::string(trimmedCommand)}}));
}

// The colour helpers pass straight through to the terminal functions, so commands and renderers
// can colour text through the MultiCmd they hold.
std::string MultiCmd::HeaderColor(std::string_view message) const { return terminal::HeaderColor(message); }
std::string MultiCmd::SuccessColor(std::string_view message) const { return terminal::SuccessColor(message); }
std::string MultiCmd::FailureColor(std::string_view message) const { return terminal::FailureColor(message); }
std::string MultiCmd::EntityNameColor(std::string_view message) const { return terminal::EntityNameColor(message); }

}  // namespace quillmar
