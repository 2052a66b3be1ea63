// Placeholder until the host connection over the host's RPC protocol is built.
#include "host/plugin.h"
#include "util/output.h"
#include "util/process.h"

namespace plugin {

void Start(Plugin&, int, char**) {
  util::WriteStdout("The host connection is not available yet\n");
  util::ExitProcess(1);
}

}  // namespace plugin
