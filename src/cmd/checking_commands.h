#pragma once
// The two checking commands once their flags are read: the check, the first read and,
// when the deployment is not there yet, the wait for a poller. Kept apart from the flag
// handling so that tests can drive them with a reader of their own.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/multi_cmd.h"
#include "flags/flag_set.h"
#include "model/records.h"
#include "util/result.h"

namespace quillmar {

// Reads one deployment by its label or id as typed.
using DeploymentReader = std::function<util::Result<model::Deployment>(const std::string& labelOrId)>;

// What check-phase takes from its command line.
struct PhaseCheck {
  std::string deploymentIdOrLabelValue;
  std::string phaseValue;
  std::string waitValue;
  bool quietValue = false;
};

// What check-status takes from its command line.
struct StatusCheck {
  std::string deploymentIdOrLabelValue;
  std::string statusValue;
  std::string waitValue;
  bool quietValue = false;
};

// Prints through `c` (terminal, colours, trace); the poller keeps `c` and `read` in use
// until it ends, which may be after these return.
util::Error checkPhase(MultiCmd& c, const PhaseCheck& check, DeploymentReader read);
util::Error checkStatus(MultiCmd& c, const StatusCheck& check, DeploymentReader read);

// Defines the "wait"/"w" and "quiet"/"q" flags that both commands share.
void defineWaitAndQuietFlags(flags::FlagSet& flagSet, std::string* waitValue, const std::string& waitDefault,
                             bool* quietValue);

// The common flag handling for a checking command whose flag set is named by its key:
// gives the label or id as typed, or the handling's error followed by a newline.
util::Result<std::string> parseCheckingFlags(MultiCmd& c, flags::FlagSet& flagSet);

// Reads deployments through the plug-in's service client.
DeploymentReader serviceReader(MultiCmd& c);

// The read before any comparison; says "FAILED" (quiet or not) when it fails.
util::Result<model::Deployment> readBeforeCheck(MultiCmd& c, const DeploymentReader& read, const std::string& id);

// A poller's re-read failed: "FAILED", then `errorLine` as it stands, and the process ends.
[[noreturn]] void endAfterFailedReRead(MultiCmd& c, std::string_view errorLine);

}  // namespace quillmar
