// Start-up pieces whose modules have not landed yet.
#include <cstdlib>

#include "cmd/startup_hooks.h"

namespace quillmar {

// Does nothing, so T keeps whatever translate function it already holds.
void LoadStartupCatalogue() {}

bool GetDefaultDebugValue(const std::string& traceEnvVarName) {
  const char* value = std::getenv(traceEnvVarName.c_str());
  if (value == nullptr) return false;
  const std::string text(value);
  // Only these six spellings read as true, the same ones flags::ParseBool accepts; an unset
  // variable and anything else, "yes" or " 1" included, give false.
  return text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True";
}

std::vector<std::string> AllowedPhaseWords() { return {"rampup", "test", "rampdown", "final"}; }
std::vector<std::string> AllowedStatusWords() {
  return {"in_progress", "paused", "completed", "rolling_back", "rolled_back", "failed"};
}

}  // namespace quillmar
