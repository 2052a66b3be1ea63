// Placeholder for the service endpoint rules.
#include "cmd/multi_cmd.h"

namespace quillmar {

std::string getCfEnvVarName(std::string_view partialName) {
  return "CF_QUILLMAR_" + std::string(partialName);
}

std::string MultiCmd::ServiceEndpointEnvVarName() { return "CF_QUILLMAR_ENDPOINT"; }

util::Result<std::string> MultiCmd::getCalculatedServiceEndpoint(const std::string&, const std::string&) {
  return util::Result<std::string>::failure("service endpoint is not available yet");
}

}  // namespace quillmar
