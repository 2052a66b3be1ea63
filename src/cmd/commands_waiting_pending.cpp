// Waiting commands whose implementation has not landed yet: each fails plainly.
#include "cmd/multi_cmd.h"

namespace quillmar {

util::Error MultiCmd::check_status() { return std::string("command check-status is not available yet"); }

}  // namespace quillmar
