// Placeholder for the service client.
#include "cmd/multi_cmd.h"
#include "model/records.h"

namespace quillmar {

RequestOutcome MultiCmd::doRequest(const Action&, const std::string&, const ResponseDecoder*, const std::string*) {
  return {std::nullopt, std::string("service client is not available yet")};
}

util::Result<std::vector<model::DeploySummary>> MultiCmd::getDeploySummaries() {
  return util::Result<std::vector<model::DeploySummary>>::failure("service client is not available yet");
}

util::Result<model::Deployment> MultiCmd::getDeploymentByLabelOrId(const std::string&) {
  return util::Result<model::Deployment>::failure("service client is not available yet");
}

}  // namespace quillmar
