#pragma once
// What the commands print: the banner, the trace headings, a deployment record and
// the service information.
#include <string_view>

#include "cmd/multi_cmd.h"
#include "model/records.h"
#include "util/result.h"

namespace quillmar {

util::Error RenderCommandIndicator(MultiCmd& c, std::string_view commandMsg);
util::Error RenderMessageWithTime(MultiCmd& c, std::string_view commandMsg);
void DumpDeployment2(MultiCmd& c, const model::Deployment& deployment);
void RenderServiceInfo(MultiCmd& c, const model::UpdateServerInfo& serverInfo);

}  // namespace quillmar
