// What the two checking commands share: flags, word lists, the first read and the
// end of a poller whose re-read failed.
#include "cmd/checking_commands.h"
#include "i18n/translate.h"
#include "util/output.h"
#include "util/process.h"

namespace quillmar {
namespace {
// Both checking commands share this help, and so does its shorthand, which gets the same text with
// kShorthand appended.
constexpr const char* kWaitFlagHelp =
    "Wait for up to TIME for phase to be reached.  Can be specified using 's', 'm', or 'h'.";
constexpr const char* kQuietFlagHelp = "On success, return limited information, e.g. the new deployment's uuid";
constexpr const char* kShorthand = " (shorthand)";
}  // namespace

// The long and short names of each flag are bound to the same field, so either spelling fills it.
// The caller picks the wait default: check-phase passes "1m" and check-status passes "".
void defineWaitAndQuietFlags(flags::FlagSet& flagSet, std::string* waitValue, const std::string& waitDefault,
                             bool* quietValue) {
  flagSet.StringVar(waitValue, "wait", waitDefault, kWaitFlagHelp);
  flagSet.StringVar(waitValue, "w", waitDefault, std::string(kWaitFlagHelp) + kShorthand);
  flagSet.BoolVar(quietValue, "quiet", false, kQuietFlagHelp);
  flagSet.BoolVar(quietValue, "q", false, std::string(kQuietFlagHelp) + kShorthand);
}


util::Result<std::string> parseCheckingFlags(MultiCmd& c, flags::FlagSet& flagSet) {
  // The descriptor takes the set's own name and asks for one positional argument, the label or id.
  FlagSetDescriptor descriptor{flagSet.Name(), 1, &flagSet};
  util::Result<std::vector<std::string>> positionalArgs = c.parseFlagset(descriptor, true);
  // The handling's error is passed through myT with a trailing newline, so callers can return it
  // as it stands.
  if (positionalArgs.err) return util::Result<std::string>::failure(myT("{{.Err}}\n", {{"Err", *positionalArgs.err}}));
  return {positionalArgs.value.at(0), std::nullopt};
}

DeploymentReader serviceReader(MultiCmd& c) {
  // The reader captures `c` by reference, so `c` must outlive every call, including the poller's
  // later re-reads.
  return [&c](const std::string& labelOrId) { return c.getDeploymentByLabelOrId(labelOrId); };
}

util::Result<model::Deployment> readBeforeCheck(MultiCmd& c, const DeploymentReader& read, const std::string& id) {
  util::Result<model::Deployment> first = read(id);
  // "FAILED" is printed even when quiet. The error goes back unchanged for the caller to return.
  if (first.err) c.ui->Say(c.FailureColor("FAILED"));
  return first;
}

// The poller cannot hand an error back to the command, so this writes the line straight to stdout
// and exits with status 1.
void endAfterFailedReRead(MultiCmd& c, std::string_view errorLine) {
  c.ui->Say(c.FailureColor("FAILED"));
  util::WriteStdout(errorLine);
  util::ExitProcess(1);
}

}  // namespace quillmar
