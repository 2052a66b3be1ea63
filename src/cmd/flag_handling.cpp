// Placeholder for the common flag handling.
#include "cmd/multi_cmd.h"

namespace quillmar {

util::Result<std::vector<std::string>> MultiCmd::parseFlagset(FlagSetDescriptor&, bool) {
  sendDefaultTimeout(false, *this);
  return util::Result<std::vector<std::string>>::failure("command-line handling is not available yet");
}

void MultiCmd::handleDebugTrace(const bool&) {}

}  // namespace quillmar
