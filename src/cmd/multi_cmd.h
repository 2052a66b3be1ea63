#pragma once
// The plug-in object: one per process. It answers the host's plug-in interface and
// carries the dispatcher, the common flag handling, the service client and the commands,
// each implemented in a file of its own under src/cmd/.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flags/flag_set.h"
#include "host/plugin.h"
#include "host/terminal.h"
#include "util/channel.h"
#include "util/duration.h"
#include "util/result.h"

namespace model {
struct Deployment;
struct DeploySummary;
}  // namespace model

namespace quillmar {

// One command's key, its number of positional arguments and its flag set.
struct FlagSetDescriptor {
  std::string name;
  int numExpectedPositionalArgs = 0;
  flags::FlagSet* flagSet = nullptr;
};

// HTTP method of a service call: "GET", "POST", "PUT" or "DELETE".
struct Action {
  std::string method;
  const std::string& String() const { return method; }
};
inline const Action kGET{"GET"};
inline const Action kPOST{"POST"};
inline const Action kPUT{"PUT"};
inline const Action kDELETE{"DELETE"};

// An answer of the service: status, reason phrase, headers (canonical names) and the
// whole body, as delivered.
struct ServiceAnswer {
  int statusCode = 0;
  std::string reasonPhrase;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Result of MultiCmd::doRequest: an answer, an error, or both (status 400 and more).
struct RequestOutcome {
  std::optional<ServiceAnswer> answer;
  util::Error err;
};

// Decodes an answer body, as received, into the caller's record; returns the decoder's error.
using ResponseDecoder = std::function<util::Error(std::string_view body)>;

// Start-up values, computed once after T holds the English translate function.
struct StartupValues {
  bool debugFlagDefault_cf = false;
  std::vector<std::string> phaseValuesAllowed;
  std::vector<std::string> statusValuesAllowed;
  std::string phaseHelp;
  std::string serviceEndpointHelp;
};
const StartupValues& Startup();

std::string buildFullCommand(std::string_view trimmedCommand);
std::string getTrimmedCommand(std::string_view fullCommand);
int getBuildNumberAsInt();
// The rule behind getBuildNumberAsInt for any text: [+-]digits fitting 32 bits, else 999998.
int getBuildNumberAsInt(std::string_view buildNumber);
std::string getCfEnvVarName(std::string_view partialName);

class MultiCmd : public plugin::Plugin {
 public:
  using CommandMethod = util::Error (MultiCmd::*)();

  plugin::PluginMetadata GetMetadata() override;
  void Run(plugin::CliConnection& cliConnection, const std::vector<std::string>& args) override;

  util::Result<std::string> getUsageForTrimmedCommand(std::string_view trimmedCommand);

  // Colours of the host terminal.
  std::string HeaderColor(std::string_view message) const;
  std::string SuccessColor(std::string_view message) const;
  std::string FailureColor(std::string_view message) const;
  std::string EntityNameColor(std::string_view message) const;

  // Trace writers: a body entry (text + empty line) or a heading line.
  void debug(std::string_view data, const util::Error& err = std::nullopt);
  void debugBytes(std::string_view data, const util::Error& err = std::nullopt);
  void traceLoggerPrintf(std::string_view message);

  // Service endpoint.
  static std::string ServiceEndpointEnvVarName();
  util::Result<std::string> getCalculatedServiceEndpoint(const std::string& endpointEnvVarName,
                                                         const std::string& apiEndpoint);

  // Common flag handling.
  util::Result<std::vector<std::string>> parseFlagset(FlagSetDescriptor& flagSetDescriptor, bool tokenNeeded);
  void handleDebugTrace(const bool& boolDebugFlag);

  // Service client.
  RequestOutcome doRequest(const Action& action, const std::string& path, const ResponseDecoder* response,
                           const std::string* data);
  util::Result<std::vector<model::DeploySummary>> getDeploySummaries();
  util::Result<model::Deployment> getDeploymentByLabelOrId(const std::string& labelOrId);

  // The eleven commands.
  util::Error info();
  util::Error begin();
  util::Error step();
  util::Error rollback();
  util::Error list();
  util::Error show();
  util::Error pause();
  util::Error resume();
  util::Error delete_();
  util::Error check_phase();
  util::Error check_status();

  // The dispatch table: command key -> method.
  static std::map<std::string, CommandMethod> dispatchTable();
  // When not empty, Run dispatches through this table instead (tests).
  std::map<std::string, CommandMethod> dispatchTableForTesting;

  // Fields (see the dispatcher and the common flag handling for who writes them).
  terminal::UI* ui = nullptr;
  plugin::CliConnection* cli = nullptr;
  std::vector<std::string> args;
  std::string accessToken;
  std::string apiEndpoint;
  const std::string* serviceEndpoint = nullptr;
  const std::string* spaceGuid = nullptr;
  const std::string* spaceName = nullptr;
  std::string locale;
  std::shared_ptr<util::Channel<std::string>> completionChannel;
  std::shared_ptr<util::Channel<util::Duration>> timeoutChannel;
  util::Duration timeout = 0;
  std::string orgName;
  std::string userName;

  // Storage behind the three references above and the common flags' variables, which
  // the command's flag set keeps pointers to; owned by the command's flag handling.
  struct FlagStorage {
    std::string serviceEndpoint;
    std::string spaceGuid;
    std::string spaceName;
    bool verbose = false;
    util::Duration timeout = 0;
    bool printDefaults = false;
  };
  std::shared_ptr<FlagStorage> flagStorage;

 private:
  terminal::UI defaultUi_;
};

// Sends the default 55 s time-out when the flag handling has not handed one over.
void sendDefaultTimeout(bool timeoutSet, MultiCmd& c);

}  // namespace quillmar
