// What the two checking commands share: flags, word lists, the first read and the
// end of a poller whose re-read failed.
#include "cmd/checking_commands.h"
#include "util/output.h"
#include "util/process.h"

namespace quillmar {
namespace {
constexpr const char* kWaitFlagHelp =
    "Wait for up to TIME for phase to be reached.  Can be specified using 's', 'm', or 'h'.";
constexpr const char* kQuietFlagHelp = "On success, return limited information, e.g. the new deployment's uuid";
constexpr const char* kShorthand = " (shorthand)";
}  // namespace

void defineWaitAndQuietFlags(flags::FlagSet& flagSet, std::string* waitValue, const std::string& waitDefault,
                             bool* quietValue) {
  flagSet.StringVar(waitValue, "wait", waitDefault, kWaitFlagHelp);
  flagSet.StringVar(waitValue, "w", waitDefault, std::string(kWaitFlagHelp) + kShorthand);
  flagSet.BoolVar(quietValue, "quiet", false, kQuietFlagHelp);
  flagSet.BoolVar(quietValue, "q", false, std::string(kQuietFlagHelp) + kShorthand);
}

std::string joinAllowedWords(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) {
    if (!joined.empty()) joined += ", ";
    joined += word;
  }
  return joined;
}

util::Result<model::Deployment> readBeforeCheck(MultiCmd& c, const DeploymentReader& read, const std::string& id) {
  util::Result<model::Deployment> first = read(id);
  if (first.err) c.ui->Say(c.FailureColor("FAILED"));
  return first;
}

void endAfterFailedReRead(MultiCmd& c, std::string_view errorLine) {
  c.ui->Say(c.FailureColor("FAILED"));
  util::WriteStdout(errorLine);
  util::ExitProcess(1);
}

}  // namespace quillmar
