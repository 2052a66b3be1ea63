#pragma once
// The host client's plug-in framework as the plug-in sees it: the metadata record,
// the host connection, the plug-in interface and the start-up entry point.
#include <map>
#include <string>
#include <vector>

#include "util/result.h"

namespace plugin {

struct VersionType {
  int Major = 0;
  int Minor = 0;
  int Build = 0;
  bool operator==(const VersionType&) const = default;
};

struct Usage {
  std::string Usage;
  std::map<std::string, std::string> Options;  // option label -> help text
  bool operator==(const struct Usage&) const = default;
};

struct Command {
  std::string Name;
  std::string Alias;
  std::string HelpText;
  struct Usage UsageDetails;
  bool operator==(const Command&) const = default;
};

struct PluginMetadata {
  std::string Name;
  VersionType Version;
  VersionType MinCliVersion;
  std::vector<Command> Commands;
  bool operator==(const PluginMetadata&) const = default;
};

struct Organization {
  std::string Guid;
  std::string Name;
};

// The host operations the plug-in uses; each is one call to the host.
class CliConnection {
 public:
  virtual ~CliConnection() = default;
  virtual util::Result<std::string> ApiEndpoint() = 0;
  virtual util::Result<std::string> AccessToken() = 0;
  virtual util::Result<std::string> Username() = 0;
  virtual util::Result<Organization> GetCurrentOrg() = 0;
  // The connection's type name; a test double's contains "FakeCliConnection".
  virtual std::string TypeName() const = 0;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual PluginMetadata GetMetadata() = 0;
  virtual void Run(CliConnection& cliConnection, const std::vector<std::string>& args) = 0;
};

// argv[1] is the host's port on 127.0.0.1. "SendMetadata" sends the metadata and ends
// the process (0 accepted, 1 not); anything else runs the plug-in with argv[2..].
// Returns after Run; the caller then ends the process with status 0.
void Start(Plugin& plugin, int argc, char** argv);

}  // namespace plugin
