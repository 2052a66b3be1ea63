// quillmar-service-info: the deployment service's version, user-interface address and
// cloud back ends. Needs no targeted space.
#include "cmd/command_steps.h"
#include "cmd/multi_cmd.h"
#include "cmd/render.h"
#include "model/records.h"

namespace quillmar {

util::Error MultiCmd::info() {
  flags::FlagSet flagSet("service-info");
  FlagSetDescriptor descriptor{"service-info", 0, &flagSet};
  util::Result<std::vector<std::string>> parsed = parseFlagset(descriptor, false);
  if (parsed.err) return flagHandlingError(parsed.err, true);

  model::UpdateServerInfo serverInfo;
  const ResponseDecoder decoder = decodeInto(serverInfo);
  // Every answer the client does not turn into an error counts as success here.
  RequestOutcome outcome = doRequest(kGET, "/info/", &decoder, nullptr);
  if (outcome.err) {
    ui->Say(FailureColor("FAILED"));
    return outcome.err;
  }
  ui->Say(SuccessColor("OK"));
  ui->Say("");
  RenderServiceInfo(*this, serverInfo);
  return std::nullopt;
}

}  // namespace quillmar
