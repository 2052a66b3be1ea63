// A minimal plug-in for the end-to-end tests of the host layer: its command prints
// what each host operation answered. The minimum host version it declares comes from
// QUILLMAR_PROBE_MIN_CLI_VERSION ("MAJOR.MINOR.BUILD"), to exercise the version check.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/plugin.h"
#include "util/output.h"
#include "util/process.h"

namespace {

std::string describe(const util::Result<std::string>& result) {
  return "value=" + result.value + (result.err ? " error=" + *result.err : "");
}

class Probe : public plugin::Plugin {
 public:
  plugin::PluginMetadata GetMetadata() override {
    plugin::PluginMetadata metadata;
    metadata.Name = "probe";
    metadata.Version = {1, 2, 3};
    if (const char* minimum = std::getenv("QUILLMAR_PROBE_MIN_CLI_VERSION")) {
      std::sscanf(minimum, "%d.%d.%d", &metadata.MinCliVersion.Major, &metadata.MinCliVersion.Minor,
                  &metadata.MinCliVersion.Build);
    }
    metadata.Commands.push_back({"probe-run", "pr", "Prints the host's answers", {"cf probe-run", {}}});
    return metadata;
  }

  void Run(plugin::CliConnection& connection, const std::vector<std::string>& args) override {
    std::string out = "args:";
    for (const std::string& arg : args) out += " [" + arg + "]";
    out += "\nApiEndpoint " + describe(connection.ApiEndpoint());
    out += "\nAccessToken " + describe(connection.AccessToken());
    out += "\nUsername " + describe(connection.Username());
    util::Result<plugin::Organization> org = connection.GetCurrentOrg();
    out += "\nGetCurrentOrg name=" + org.value.Name + " guid=" + org.value.Guid + (org.err ? " error=" + *org.err : "");
    out += "\nTypeName " + connection.TypeName() + "\n";
    util::WriteStdout(out);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Probe probe;
  plugin::Start(probe, argc, argv);
  util::ExitProcess(0);
}
