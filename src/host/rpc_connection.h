#pragma once
// The connection to the real host: each operation is one call of the host's
// "CliRpcCmd" service on a connection of its own.
#include <string>
#include <string_view>

#include "host/plugin.h"
#include "util/result.h"

namespace plugin {

class RpcCliConnection : public CliConnection {
 public:
  // `port`: the host's port on 127.0.0.1, as the host passed it.
  explicit RpcCliConnection(std::string port) : port_(std::move(port)) {}

  util::Result<std::string> ApiEndpoint() override;
  util::Result<std::string> AccessToken() override;
  util::Result<std::string> Username() override;
  // Reads the organisation's Name and Guid from its OrganizationFields, or from the
  // top level for hosts that sent the organisation flat.
  util::Result<Organization> GetCurrentOrg() override;
  std::string TypeName() const override { return "*plugin.RpcCliConnection"; }

  // The framework's own calls: hand over the metadata; ask whether the host is at
  // least the version "MAJOR.MINOR.BUILD". Both answer the host's yes or no.
  util::Result<bool> SetPluginMetadata(const PluginMetadata& metadata);
  util::Result<bool> IsMinCliVersion(const std::string& version);

 private:
  util::Result<std::string> callForString(std::string_view method);

  std::string port_;
};

}  // namespace plugin
