// The verbose flag's default: the trace variable read once as a boolean.
#include <cstdlib>

#include "cmd/startup_hooks.h"

namespace quillmar {

bool GetDefaultDebugValue(const std::string& traceEnvVarName) {
  const char* value = std::getenv(traceEnvVarName.c_str());
  if (value == nullptr) return false;
  const std::string text(value);
  return text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True";
}

}  // namespace quillmar
