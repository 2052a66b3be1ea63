// The dispatcher: reads the host values, selects the command by its key, runs it on a
// worker thread and waits for its completion or its time-out, whichever comes first.
#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "cmd/multi_cmd.h"
#include "i18n/translate.h"
#include "util/output.h"
#include "util/process.h"
#include "util/system_error.h"
#include "util/token_hiding.h"
#include "util/visible_text.h"

namespace quillmar {
namespace {

constexpr util::Duration kDefaultTimeout = 55 * util::Second;
constexpr std::string_view kUninstallNotice = "CLI-MESSAGE-UNINSTALL";

bool isTestMode(const std::string& cliConnectionTypeString) {
  return cliConnectionTypeString.find("FakeCliConnection") != std::string::npos;
}

void runCommandWorker(MultiCmd::CommandMethod funcToCall, MultiCmd* c, std::string cliConnectionTypeString,
                      std::string commandKey) {
  util::Error err = (c->*funcToCall)();
  if (err) {
    c->ui->Say(*err);
    if (!isTestMode(cliConnectionTypeString)) util::ExitProcess(1);
    c->debug(terminal::FormatValues("Type of CliConnectipon = %s, assuming in test mode\n", {cliConnectionTypeString}));
  }
  c->completionChannel->send(T("\nCompleted command {{.Command}}", {{"Command", buildFullCommand(commandKey)}}));
}

}  // namespace

std::map<std::string, MultiCmd::CommandMethod> MultiCmd::dispatchTable() {
  return {
      {"service-info", &MultiCmd::info},   {"create", &MultiCmd::begin},
      {"advance", &MultiCmd::step},        {"rollback", &MultiCmd::rollback},
      {"list", &MultiCmd::list},           {"show", &MultiCmd::show},
      {"pause", &MultiCmd::pause},         {"resume", &MultiCmd::resume},
      {"check-phase", &MultiCmd::check_phase}, {"check-status", &MultiCmd::check_status},
      {"delete", &MultiCmd::delete_},
  };
}

void sendDefaultTimeout(bool timeoutSet, MultiCmd& c) {
  if (timeoutSet) return;
  c.timeout = kDefaultTimeout;
  c.timeoutChannel->send(c.timeout);
}

void MultiCmd::Run(plugin::CliConnection& cliConnection, const std::vector<std::string>& arguments) {
  completionChannel = std::make_shared<util::Channel<std::string>>();
  timeoutChannel = std::make_shared<util::Channel<util::Duration>>();
  if (ui == nullptr) ui = &defaultUi_;
  cli = &cliConnection;
  // The host removes the plug-in whatever its uninstall step answers, but reports a
  // failure and, when upgrading, stops the install with no copy left: that step must
  // not fail for a host that is too old or a user who is logged out.
  const bool uninstalling = !arguments.empty() && arguments.front() == kUninstallNotice;

  util::Result<std::string> endpoint = cliConnection.ApiEndpoint();
  apiEndpoint = endpoint.value;
  if (endpoint.err && endpoint.err->find("can't find method CliRpcCmd.ApiEndpoint") != std::string::npos &&
      !uninstalling) {
    ui->Say(FailureColor("cf version 6.11.2 or higher required for quillmar plugin."));
    util::ExitProcess(1);
  }
  util::Result<std::string> token = cliConnection.AccessToken();
  accessToken = token.value;
  // Known to every printed text from here on; no thread that prints has started yet.
  util::SetAccessTokenToHide(accessToken);
  if (token.err && !uninstalling) {
    // The host's text may quote what others wrote, such as a login server's answer.
    ui->Say(FailureColor(myT("{{.Err}}\n", {{"Err", util::VisibleFreeText(*token.err)}})));
    util::ExitProcess(1);
  }
  userName = cliConnection.Username().value;
  orgName = cliConnection.GetCurrentOrg().value.Name;
  args = arguments;

  const auto table = dispatchTableForTesting.empty() ? dispatchTable() : dispatchTableForTesting;
  if (uninstalling) return;
  const std::string typedName = args.empty() ? std::string() : args.front();

  const std::string commandKey = getTrimmedCommand(typedName);
  auto found = table.find(commandKey);
  if (found == table.end()) {
    util::WriteStdout(T("Unexpected subcommand {{.Command}}, try --help to see subcommands",
                        {{"Command", util::VisibleOneLine(commandKey)}}) +
                      "\n");
    util::ExitProcess(1);
  }
  const std::string cliConnectionTypeString = cliConnection.TypeName();

  try {
    std::thread(runCommandWorker, found->second, this, cliConnectionTypeString, commandKey).detach();
  } catch (const std::system_error& e) {
    // No thread to be had, under a limit on threads or on address space.
    ui->Say("cannot start the command: " + util::SystemMessage(e.code().value()));
    util::ExitProcess(1);
  }

  const util::Duration timeoutDuration = timeoutChannel->receive();
  // Beyond a century the timer can never fire in practice; keep the clock arithmetic in range.
  const util::Duration timerLength = std::min<util::Duration>(timeoutDuration, 100LL * 365 * 24 * util::Hour);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(timerLength);
  if (std::optional<std::string> completion = completionChannel->receiveUntil(deadline)) {
    debug(*completion);
    return;
  }
  ui->Say(T("Error issuing {{.Command}} command, timeout of {{.Time}} reached\n",
            {{"Command", commandKey}, {"Time", util::FormatDuration(timeoutDuration)}}));
  if (isTestMode(cliConnectionTypeString)) return;
  util::ExitProcess(1);
}

}  // namespace quillmar
