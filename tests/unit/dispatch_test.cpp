// The dispatcher against a recording host connection and scripted commands that hand
// over their time-out, finish, fail or block.
#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <memory>
#include <thread>

#include "cmd/multi_cmd.h"
#include "host/terminal.h"
#include "host/trace.h"
#include "i18n/locale.h"
#include "i18n/translate.h"
#include "util/output.h"
#include "util/process.h"

namespace quillmar {
namespace {

// Thrown by the exit handler set in SetUp, so a process exit comes back to run as a caught
// exception carrying its status.
struct ProcessExit {
  int status;
};

// Records each host call; every answer can be set, failures included.
class RecordingConnection : public plugin::CliConnection {
 public:
  // The type name reported by TypeName decides the dispatcher's mode: the fake connection's name
  // leads to test mode, where errors and time-outs return instead of exiting.
  explicit RecordingConnection(std::string typeName) : typeName_(std::move(typeName)) {}

  // Each answer records the call's name before returning, so the order of host calls can be
  // compared.
  util::Result<std::string> ApiEndpoint() override { return answer("ApiEndpoint", apiEndpoint); }
  util::Result<std::string> AccessToken() override { return answer("AccessToken", accessToken); }
  util::Result<std::string> Username() override { return answer("Username", username); }
  // Records its own call because its result type differs from the string results answer handles.
  util::Result<plugin::Organization> GetCurrentOrg() override {
    calls.push_back("GetCurrentOrg");
    return org;
  }
  std::string TypeName() const override { return typeName_; }

  // Every answer starts as a success; a case sets err on one of these to make that host call fail.
  util::Result<std::string> apiEndpoint{"https://api.example.com", std::nullopt};
  util::Result<std::string> accessToken{"bearer abc", std::nullopt};
  util::Result<std::string> username{"jane", std::nullopt};
  util::Result<plugin::Organization> org{{"org-guid", "my-org"}, std::nullopt};
  // The host calls in the order made, compared against kAllHostCalls or a shorter prefix.
  std::vector<std::string> calls;

 private:
  util::Result<std::string> answer(const char* name, const util::Result<std::string>& result) {
    calls.push_back(name);
    return result;
  }
  std::string typeName_;
};

// Commands with a script; registered under the key "show".
class ScriptedCmd : public MultiCmd {
 public:
  util::Error completes() {
    // Hands the dispatcher the default time-out before finishing; a command that never hands one
    // over would leave the dispatcher waiting.
    sendDefaultTimeout(false, *this);
    return std::nullopt;
  }
  util::Error fails() {
    sendDefaultTimeout(false, *this);
    // The % signs check that a command's error is printed literally.
    return std::string("FAILED 100% %s");
  }
  // Hands over `handOver` and then blocks until released.
  util::Error blocks() {
    timeout = handOver;
    // The dispatcher starts counting only once this value is received, which is why a short
    // handOver can expire while the command is held at release.
    timeoutChannel->send(timeout);
    // Holds the worker inside the command until the test counts the latch down.
    release.wait();
    return std::nullopt;
  }
  // Takes its time before handing over, then finishes at once.
  util::Error slowFlagHandling() {
    // 1200 ms is longer than the one-second time-out handed over next, so a clock started before
    // the hand-over would already have run out.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    timeout = util::Second;
    timeoutChannel->send(timeout);
    return std::nullopt;
  }

  // Switches to French, as the flag handling of a French run does, before the hand-over.
  util::Error frenchThenCompletes() {
    // Switches the process-wide translation before the hand-over, so the dispatcher's later
    // messages come out in French.
    SetTranslateFunc(initWithLocale("fr"));
    return completes();
  }
  util::Error frenchThenBlocks() {
    SetTranslateFunc(initWithLocale("fr"));
    return blocks();
  }

  void use(util::Error (ScriptedCmd::*method)()) {
    // Registers the chosen method under "show"; the cast turns a ScriptedCmd member pointer into
    // the base class's CommandMethod type.
    dispatchTableForTesting = {{"show", static_cast<CommandMethod>(method)}};
  }

  // Fifty milliseconds, unless a case sets another value before running.
  util::Duration handOver = 50 * util::Millisecond;
  std::latch release{1};
};

class DispatchTest : public ::testing::Test {
 protected:
  // Output is captured and process exits become ProcessExit exceptions, so run can report an exit
  // status.
  void SetUp() override {
    util::CaptureStandardStreamsForTesting(&out_, &err_);
    util::SetExitHandlerForTesting([](int status) { throw ProcessExit{status}; });
    terminal::SetColorsEnabledForTesting(false);
    trace::NewLogger("true");
  }
  void TearDown() override {
    trace::ResetForTesting();
    util::SetExitHandlerForTesting(nullptr);
    util::CaptureStandardStreamsForTesting(nullptr, nullptr);
  }

  // Worker threads are detached and may outlive a test (a time-out leaves them
  // running), so the objects they use stay alive until the process ends.
  template <typename T, typename... Args>
  static T& keep(Args&&... args) {
    // The vector is allocated once per T and never freed, so detached workers never see their
    // command or connection destroyed.
    static auto* kept = new std::vector<std::unique_ptr<T>>;
    kept->push_back(std::make_unique<T>(std::forward<Args>(args)...));
    return *kept->back();
  }
  static ScriptedCmd& newCmd() { return keep<ScriptedCmd>(); }
  static RecordingConnection& newConnection(std::string typeName) { return keep<RecordingConnection>(typeName); }

  // Runs the dispatcher; the exit status, or -1 when Run returned.
  int run(MultiCmd& cmd, plugin::CliConnection& connection, std::vector<std::string> args) {
    // Returns -1 when Run comes back normally, or the status passed to the exit handler.
    try {
      cmd.Run(connection, args);
      return -1;
    } catch (const ProcessExit& exit) {
      return exit.status;
    }
  }

  std::string out_;
  std::string err_;
};

// The full order of host calls when none of them stops the dispatcher.
const std::vector<std::string> kAllHostCalls = {"ApiEndpoint", "AccessToken", "Username", "GetCurrentOrg"};

TEST_F(DispatchTest, HostCallsAndEarlyEndsBeforeAnyCommandRuns) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(RecordingConnection&)> host;
    std::vector<std::string> calls;
    std::string printed;
    int status;  // -1: Run returned
  };
  // Only an endpoint error naming the missing method stops with the version notice, and an
  // access-token error stops with that error; the uninstall notice makes all four calls and
  // returns even if every one fails; names are matched after removing quillmar-, case-sensitively,
  // and help is no command.
  const Case cases[] = {
      {"uninstall notice", {"CLI-MESSAGE-UNINSTALL"}, [](RecordingConnection&) {}, kAllHostCalls, "", -1},
      {"failures of the endpoint, user and org are ignored",
       {"CLI-MESSAGE-UNINSTALL"},
       [](RecordingConnection& c) {
         c.apiEndpoint.err = "dial tcp 127.0.0.1:1: connect: connection refused";
         c.username.err = "no user";
         c.org.err = "no org";
       },
       kAllHostCalls,
       "",
       -1},
      {"host without the endpoint method",
       {"quillmar-show"},
       [](RecordingConnection& c) { c.apiEndpoint.err = "rpc: can't find method CliRpcCmd.ApiEndpoint"; },
       {"ApiEndpoint"},
       "cf version 6.11.2 or higher required for quillmar plugin.\n",
       1},
      {"access token failing",
       {"quillmar-show"},
       [](RecordingConnection& c) { c.accessToken.err = "token refresh failed %s"; },
       {"ApiEndpoint", "AccessToken"},
       "token refresh failed %s\n\n",
       1},
      // An uninstall step that fails leaves the user without the plug-in when upgrading.
      {"uninstall notice with every host call failing",
       {"CLI-MESSAGE-UNINSTALL"},
       [](RecordingConnection& c) {
         c.apiEndpoint.err = "rpc: can't find method CliRpcCmd.ApiEndpoint";
         c.accessToken.err = "not a compact JWS";
         c.username.err = "no user";
         c.org.err = "no org";
       },
       kAllHostCalls,
       "",
       -1},
      {"name with a capital letter",
       {"quillmar-Show", "label"},
       [](RecordingConnection&) {},
       kAllHostCalls,
       "Unexpected subcommand Show, try --help to see subcommands\n",
       1},
      {"help is no command", {"quillmar-help"}, [](RecordingConnection&) {}, kAllHostCalls,
       "Unexpected subcommand help, try --help to see subcommands\n", 1},
      {"no arguments at all", {}, [](RecordingConnection&) {}, kAllHostCalls,
       "Unexpected subcommand , try --help to see subcommands\n", 1},
  };
  // Each case gets a fresh command and connection, both kept alive for any detached worker.
  for (const Case& c : cases) {
    out_.clear();
    ScriptedCmd& cmd = newCmd();
    cmd.use(&ScriptedCmd::completes);
    RecordingConnection& connection = newConnection("*plugin.RpcCliConnection");
    // Sets this case's host answers before the run.
    c.host(connection);
    EXPECT_EQ(run(cmd, connection, c.args), c.status) << c.name;
    EXPECT_EQ(connection.calls, c.calls) << c.name;
    EXPECT_EQ(out_, c.printed) << c.name;
  }
}

TEST_F(DispatchTest, StoresTheHostValuesForTheCommands) {
  ScriptedCmd& cmd = newCmd();
  RecordingConnection& connection = newConnection("*plugin.RpcCliConnection");
  // Even the uninstall notice stores the host values and the full argument list, marker included.
  EXPECT_EQ(run(cmd, connection, {"CLI-MESSAGE-UNINSTALL", "x"}), -1);
  EXPECT_EQ(cmd.apiEndpoint, "https://api.example.com");
  EXPECT_EQ(cmd.accessToken, "bearer abc");
  EXPECT_EQ(cmd.userName, "jane");
  EXPECT_EQ(cmd.orgName, "my-org");
  EXPECT_EQ(cmd.args, (std::vector<std::string>{"CLI-MESSAGE-UNINSTALL", "x"}));
  EXPECT_EQ(cmd.cli, &connection);
}

TEST_F(DispatchTest, CompletionGoesToTheTraceOnly) {
  // Both the prefixed and the bare name reach the show command, and the completion line names it
  // as quillmar-show.
  for (const char* typed : {"quillmar-show", "show"}) {
    out_.clear();
    ScriptedCmd& cmd = newCmd();
    cmd.use(&ScriptedCmd::completes);
    EXPECT_EQ(run(cmd, newConnection("*plugin.RpcCliConnection"), {typed}), -1) << typed;
    EXPECT_EQ(out_, "\nCompleted command quillmar-show\n\n") << typed;
  }
}

TEST_F(DispatchTest, CommandErrorInTestModeIsPrintedThenCompletes) {
  ScriptedCmd& cmd = newCmd();
  cmd.use(&ScriptedCmd::fails);
  // With the fake connection the error is printed, then a notice that test mode is assumed, and
  // Run still completes instead of exiting.
  EXPECT_EQ(run(cmd, newConnection("*pluginfakes.FakeCliConnection"), {"quillmar-show"}), -1);
  EXPECT_EQ(out_,
            "FAILED 100% %s\n"
            "Type of CliConnectipon = *pluginfakes.FakeCliConnection, assuming in test mode\n\n\n"
            "\nCompleted command quillmar-show\n\n");
}

TEST_F(DispatchTest, TimeOutWhileTheCommandBlocks) {
  struct Case {
    const char* typeName;
    util::Duration handOver;
    std::string message;
    int status;
  };
  // The same time-out exits with status 1 on the real connection but returns on the fake one; a
  // negative hand-over is printed as -1s.
  const Case cases[] = {
      {"*pluginfakes.FakeCliConnection", 50 * util::Millisecond,
       "Error issuing show command, timeout of 50ms reached\n\n", -1},
      {"*plugin.RpcCliConnection", 50 * util::Millisecond, "Error issuing show command, timeout of 50ms reached\n\n", 1},
      // A time-out already over expires at once.
      {"*plugin.RpcCliConnection", -util::Second, "Error issuing show command, timeout of -1s reached\n\n", 1},
  };
  for (const Case& c : cases) {
    out_.clear();
    ScriptedCmd& cmd = newCmd();
    cmd.use(&ScriptedCmd::blocks);
    cmd.handOver = c.handOver;
    EXPECT_EQ(run(cmd, newConnection(c.typeName), {"quillmar-show"}), c.status) << c.typeName;
    EXPECT_EQ(out_, c.message) << c.typeName;

    // The worker is still inside the command; once released it offers its completion.
    cmd.release.count_down();
    // receive blocks until the released worker offers its completion line, which lacks the
    // trailing blank line printed on a normal finish.
    EXPECT_EQ(cmd.completionChannel->receive(), "\nCompleted command quillmar-show");
  }
}

TEST_F(DispatchTest, MessagesAfterTheHandOverSpeakTheLanguageTheCommandChose) {
  struct BackToEnglish {
    // Restores English as the test ends, so later tests in the process see English messages.
    ~BackToEnglish() { SetTranslateFunc(initWithLocale("en_US")); }
  } backToEnglish;

  ScriptedCmd& completing = newCmd();
  completing.use(&ScriptedCmd::frenchThenCompletes);
  EXPECT_EQ(run(completing, newConnection("*plugin.RpcCliConnection"), {"quillmar-show"}), -1);
  EXPECT_EQ(out_, "\nCommande terminée quillmar-show\n\n");

  out_.clear();
  // Back to English before the second run, so any French in its messages comes from the command
  // alone.
  SetTranslateFunc(initWithLocale("en_US"));
  ScriptedCmd& blocking = newCmd();
  blocking.use(&ScriptedCmd::frenchThenBlocks);
  blocking.handOver = 70 * util::Millisecond;
  EXPECT_EQ(run(blocking, newConnection("*plugin.RpcCliConnection"), {"quillmar-show"}), 1);
  // The time-out message uses the command's language and the 70 ms hand-over.
  EXPECT_EQ(out_, "Erreur lors de l'émission de la commande show, délai d'attente de 70ms atteint\n\n");
  blocking.release.count_down();
  EXPECT_EQ(blocking.completionChannel->receive(), "\nCommande terminée quillmar-show");
}

TEST_F(DispatchTest, TheClockStartsOnlyWhenTheTimeOutIsHandedOver) {
  ScriptedCmd& cmd = newCmd();
  cmd.use(&ScriptedCmd::slowFlagHandling);
  // Completes normally: the 1.2 s spent before the hand-over does not count against the one-second
  // time-out.
  EXPECT_EQ(run(cmd, newConnection("*plugin.RpcCliConnection"), {"quillmar-show"}), -1);
  EXPECT_EQ(out_, "\nCompleted command quillmar-show\n\n");
}

}  // namespace
}  // namespace quillmar
