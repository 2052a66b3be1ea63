// The plug-in side of the host's start-up: check the host is there, then either hand
// over the metadata and end, or run the plug-in with the command's arguments.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/plugin.h"
#include "host/rpc_client.h"
#include "host/rpc_connection.h"
#include "util/output.h"
#include "util/process.h"
#include "util/visible_text.h"

namespace plugin {
namespace {

constexpr int kPingAttempts = 5;
constexpr auto kPingInterval = std::chrono::milliseconds(200);

// Opens and at once closes a connection, giving the host a moment to come up.
util::Error pingHost(const std::string& port) {
  util::Error last;
  for (int attempt = 0; attempt < kPingAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kPingInterval);
    util::Result<rpc::Socket> connection = rpc::DialLocal(port);
    if (!connection.err) return std::nullopt;
    last = connection.err;
  }
  return last;
}

// The host's error texts, and the port it handed over, are not this program's own: they
// are shown in a form that cannot drive the terminal.
[[noreturn]] void endWithHostError(const std::string& err) {
  util::WriteStdout(util::VisibleFreeText(err) + "\n");
  util::ExitProcess(1);
}

std::string versionText(const VersionType& v) {
  return std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Build);
}

void sendMetadata(Plugin& plugin, RpcCliConnection& connection) {
  util::Result<bool> accepted = connection.SetPluginMetadata(plugin.GetMetadata());
  if (accepted.err) {
    endWithHostError(*accepted.err);
  }
  util::ExitProcess(accepted.value ? 0 : 1);
}

// A plug-in that names a minimum host version is not run by an older host.
void checkMinCliVersion(Plugin& plugin, RpcCliConnection& connection) {
  const VersionType minimum = plugin.GetMetadata().MinCliVersion;
  if (minimum == VersionType{}) return;
  const std::string required = versionText(minimum);
  util::Result<bool> recentEnough = connection.IsMinCliVersion(required);
  if (recentEnough.err) {
    endWithHostError(*recentEnough.err);
  }
  if (!recentEnough.value) {
    util::WriteStdout("Minimum CLI version " + required + " is required to run this plugin command\n\n");
    util::ExitProcess(0);
  }
}

}  // namespace

void Start(Plugin& plugin, int argc, char** argv) {
  if (argc < 2) {
    util::WriteStdout("This cf CLI plugin is not intended to be run on its own\n");
    util::ExitProcess(1);
  }
  const std::string port = argv[1];
  if (util::Error err = pingHost(port)) {
    endWithHostError(*err);
  }
  RpcCliConnection connection(port);
  if (argc == 3 && std::string(argv[2]) == "SendMetadata") sendMetadata(plugin, connection);

  checkMinCliVersion(plugin, connection);
  plugin.Run(connection, std::vector<std::string>(argv + 2, argv + argc));
}

}  // namespace plugin
