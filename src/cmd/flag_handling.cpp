// The flag handling every command shares: configuration, locale, endpoint, the common
// flags, positional arguments, the trace, required values, the space, the time-out
// hand-over and the banner.
#include "cmd/flag_handling.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "cmd/render.h"
#include "host/terminal.h"
#include "host/trace.h"
#include "i18n/locale.h"
#include "i18n/translate.h"
#include "host/host_config.h"
#include "util/output.h"
#include "util/process.h"
#include "util/redacted_url.h"
#include "util/visible_text.h"

namespace quillmar {
namespace {

using Positional = util::Result<std::vector<std::string>>;

constexpr util::Duration timeoutPad = 10 * util::Second;

const std::string kVerboseHelp =
    "show REST communication with service as it is performed. Defaults to value of CF_TRACE environment variable.";
const std::string kTimeoutHelp =
    "The amount of time before command times out.  Can be specified using 's', 'm', or 'h'.";
const std::string kPrintDefaultsHelp = "print the default flag values and exit without executing the command";

std::string shorthandHelp(const std::string& help) { return help + " (shorthand)"; }

// Runs the steps up to the time-out hand-over and beyond; `timeoutSet` tells the caller
// whether the time-out went to the dispatcher. Steps that end the process never return.
Positional parseFlagsetSteps(MultiCmd& c, FlagSetDescriptor& descriptor, bool tokenNeeded, bool& timeoutSet) {
  flags::FlagSet& flagSet = *descriptor.flagSet;
  // main computes these before the host framework starts, so in the program they are
  // there already; asked for first all the same, so that where nothing computed them
  // before (a test that calls this alone), their English catalogue can never replace
  // the language chosen below.
  const StartupValues& startup = Startup();

  util::Result<util::CFConfigJson> config = util::GetCFConfigJson();
  // The reading's error names the path that CF_HOME or HOME gave.
  if (config.err) return Positional::failure(myT("{{.Err}}", {{"Err", util::VisibleOneLine(*config.err)}}));
  const util::CFConfigJson& cfConfigJson = config.value;

  const auto [chosenLocale, localeWarning] = getSupportedLocale(cfConfigJson.Locale);
  c.locale = chosenLocale;
  SetTranslateFunc(initWithLocale(chosenLocale));

  c.flagStorage = std::make_shared<MultiCmd::FlagStorage>();
  MultiCmd::FlagStorage& storage = *c.flagStorage;
  const bool verboseDefault = startup.debugFlagDefault_cf;
  flagSet.BoolVar(&storage.verbose, "verbose", verboseDefault, kVerboseHelp);
  flagSet.BoolVar(&storage.verbose, "v", verboseDefault, shorthandHelp(kVerboseHelp));
  util::Result<std::string> calculatedEndpoint =
      c.getCalculatedServiceEndpoint(MultiCmd::ServiceEndpointEnvVarName(), c.apiEndpoint);
  if (calculatedEndpoint.err) {
    util::WriteStdout("Error getting service endpoint: " + util::VisibleOneLine(*calculatedEndpoint.err) + "\n");
    util::ExitProcess(1);
  }

  flagSet.StringVar(&storage.serviceEndpoint, "service-endpoint", calculatedEndpoint.value,
                    startup.serviceEndpointHelp);
  flagSet.SetDefaultText("service-endpoint", util::RedactedUrl(calculatedEndpoint.value));
  c.serviceEndpoint = &storage.serviceEndpoint;
  flagSet.DurationVar(&storage.timeout, "timeout", newDuration("55s"), kTimeoutHelp);
  flagSet.DurationVar(&storage.timeout, "to", newDuration("55s"), shorthandHelp(kTimeoutHelp));
  flagSet.BoolVar(&storage.printDefaults, "print-defaults", false, kPrintDefaultsHelp);
  flagSet.BoolVar(&storage.printDefaults, "pd", false, shorthandHelp(kPrintDefaultsHelp));

  util::Result<std::string> usage = c.getUsageForTrimmedCommand(descriptor.name);
  if (usage.err) {
    return Positional::failure(
        T("Error parsing command line, could not get usage for command {{.Name}}:  {{.Error}}\n",
          {{"Name", descriptor.name}, {"Error", *usage.err}}));
  }

  const std::size_t expected = static_cast<std::size_t>(std::max(descriptor.numExpectedPositionalArgs, 0));
  if (c.args.size() < expected + 1) {
    return Positional::failure(T("Error parsing command line, expected {{.Args}} arguments.\n\nUsage:\n\n{{.Usage}}\n",
                                 {{"Args", std::to_string(descriptor.numExpectedPositionalArgs)},
                                  {"Usage", usage.value}}));
  }
  // The positional words are never shown to the parser, so "-v" there is an argument.
  const std::vector<std::string> flagWords(c.args.begin() + static_cast<std::ptrdiff_t>(expected + 1), c.args.end());
  if (util::Error parseError = flagSet.Parse(flagWords)) {
    return Positional::failure(
        T("Error parsing command line: {{.Err}}\n\nUsage:\n{{.Usage}}\n",
          {{"Err", util::VisibleOneLine(*parseError)}, {"Usage", usage.value}}));
  }

  c.handleDebugTrace(storage.verbose);

  if (!flagSet.Args().empty()) {
    return Positional::failure(
        T("Error parsing command line, positional argument(s) unexpected.\n\nUsage:\n{{.Usage}}\n",
          {{"Usage", usage.value}}));
  }

  if (storage.printDefaults) {
    flagSet.SetOutputToStdout(true);
    flagSet.PrintDefaults();
    util::ExitProcess(0);
  }

  checkArguments(flagSet);

  if (tokenNeeded) {
    storage.spaceGuid = cfConfigJson.SpaceFields.Guid;
    c.spaceGuid = &storage.spaceGuid;
    if (c.spaceGuid->empty()) return Positional::failure("You must log in to Cirrowen.");
    storage.spaceName = cfConfigJson.SpaceFields.Name;
    c.spaceName = &storage.spaceName;
    if (c.spaceName->empty()) return Positional::failure("You must log in to Cirrowen.");
  } else {
    // service-info works without a target; it keeps the chosen language but sends none.
    c.spaceGuid = &storage.spaceGuid;
    c.spaceName = &storage.spaceName;
    c.locale.clear();
  }

  const std::optional<flags::FlagInfo> waitFlag = flagSet.Lookup("wait");
  if (waitFlag && !waitFlag->valueText.empty()) {
    util::Result<util::Duration> durationToWait = util::ParseDuration(waitFlag->valueText);
    if (durationToWait.err) {
      return Positional::failure(
          T("Error trying to parse command line, could not parse wait '{{.Flag}}' as a duration (eg. 1s, 2m, 1.5h, "
            "1h30m, etc..): {{.Err}}\n",
            {{"Flag", util::VisibleOneLine(waitFlag->valueText)}, {"Err", *durationToWait.err}}));
    }
    // Unbounded below (a wait under -10s gives a negative time-out); a wait within 10s of
    // the largest duration stays the largest instead of wrapping round to a negative one.
    c.timeout = durationToWait.value > std::numeric_limits<util::Duration>::max() - timeoutPad
                    ? std::numeric_limits<util::Duration>::max()
                    : durationToWait.value + timeoutPad;
    c.debug(terminal::FormatValues("setting timeout = %s, with wait = %s\n",
                                   {util::FormatDuration(c.timeout), util::FormatDuration(durationToWait.value)}));
  } else {
    c.timeout = storage.timeout;
  }
  timeoutSet = true;
  c.timeoutChannel->send(c.timeout);

  bool quietFlagValue = false;
  if (const std::optional<flags::FlagInfo> quietFlag = flagSet.Lookup("quiet")) {
    quietFlagValue = flags::ParseBool(quietFlag->valueText).value_or(false);
  }
  if (!quietFlagValue) {
    // The warning names the locale as LANG or the host's configuration gave it.
    if (!localeWarning.empty()) util::WriteStdout(util::VisibleOneLine(localeWarning) + "\n");
    RenderCommandIndicator(c, T("Performing {{.Command}} command", {{"Command", buildFullCommand(descriptor.name)}}));
  }

  return {std::vector<std::string>(c.args.begin() + 1, c.args.begin() + static_cast<std::ptrdiff_t>(expected + 1)),
          std::nullopt};
}

}  // namespace

void checkFlagHasValue(const flags::FlagInfo& flag, bool& success) {
  if (!flag.valueText.empty() && flag.valueText != "-1") return;
  if (std::find(flagCanBeEmpty.begin(), flagCanBeEmpty.end(), flag.name) != flagCanBeEmpty.end()) return;
  util::WriteStdout(T("Missing value for argument -{{.Name}}: {{.Usage}}", {{"Name", flag.name}, {"Usage", flag.usage}}) +
                    "\n");
  success = false;
}

void checkArguments(const flags::FlagSet& flagSet) {
  bool success = true;
  flagSet.VisitAll([&](const flags::FlagInfo& flag) { checkFlagHasValue(flag, success); });
  if (!success) util::ExitProcess(1);
}

util::Duration newDuration(const std::string& durationAsString) {
  util::Result<util::Duration> parsed = util::ParseDuration(durationAsString);
  if (parsed.err) {
    util::WriteStdout(T("Error creating new Duration from string ({{.Time}})", {{"Time", durationAsString}}));
    util::ExitProcess(1);
  }
  return parsed.value;
}

void chooseTraceDestination(MultiCmd& c, bool verbose, bool verboseDefault) {
  if (verbose == verboseDefault) {
    const char* cfTrace = std::getenv("CF_TRACE");
    trace::NewLogger(cfTrace != nullptr ? cfTrace : "");
    return;
  }
  c.ui->Say(T("-v/--verbose flag is deprecated; use CF_TRACE environment variable"));
  trace::NewLogger(verbose ? "true" : "false");
}

void MultiCmd::handleDebugTrace(const bool& boolDebugFlag) {
  chooseTraceDestination(*this, boolDebugFlag, Startup().debugFlagDefault_cf);
}

util::Result<std::vector<std::string>> MultiCmd::parseFlagset(FlagSetDescriptor& flagSetDescriptor, bool tokenNeeded) {
  bool timeoutSet = false;
  Positional positionalArgs = parseFlagsetSteps(*this, flagSetDescriptor, tokenNeeded, timeoutSet);
  // Every return hands the dispatcher a time-out; the steps that end the process do not
  // come back here, so the dispatcher is left waiting while the process ends.
  sendDefaultTimeout(timeoutSet, *this);
  if (positionalArgs.err) positionalArgs.value.clear();
  return positionalArgs;
}

}  // namespace quillmar
