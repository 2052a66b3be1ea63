// The phase and status words the checking commands accept, listed in their errors.
#include "cmd/startup_hooks.h"

namespace quillmar {

std::vector<std::string> AllowedPhaseWords() { return {"rampup", "test", "rampdown", "final"}; }
std::vector<std::string> AllowedStatusWords() {
  return {"in_progress", "paused", "completed", "rolling_back", "rolled_back", "failed"};
}

}  // namespace quillmar
