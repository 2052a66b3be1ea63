#include "util/process.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "util/output.h"

namespace util {
namespace {
std::atomic<ExitHandler> gExitHandler{nullptr};
}

void SetExitHandlerForTesting(ExitHandler handler) { gExitHandler.store(handler); }

void ExitProcess(int status) {
  if (ExitHandler handler = gExitHandler.load()) {
    handler(status);
  }
  FlushStandardStreams();
  _exit(status);
}

}  // namespace util
