// The verbose flag's default: the trace variable read once as a boolean.
#include <cstdlib>

#include "cmd/startup_hooks.h"
#include "flags/flag_set.h"

namespace quillmar {

bool GetDefaultDebugValue(const std::string& traceEnvVarName) {
  const char* value = std::getenv(traceEnvVarName.c_str());
  // Anything but a boolean word (a trace file's path, say) leaves the flag off by default.
  return value != nullptr && flags::ParseBool(value).value_or(false);
}

}  // namespace quillmar
