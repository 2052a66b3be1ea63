#include "util/process.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <new>

#include "util/output.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUILLMAR_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QUILLMAR_LEAK_CHECK 1
#endif
#endif
#ifdef QUILLMAR_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace util {
namespace {
std::atomic<ExitHandler> gExitHandler{nullptr};

// Runs inside operator new, on whichever thread ran out: it may neither allocate nor
// take the output lock, which the failing thread may hold.
void onAllocationFailure() {
  WriteFully(STDERR_FILENO, "fatal error: out of memory\n");
  ExitProcess(1);
}
}  // namespace

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

void EndRunOnAllocationFailure() { std::set_new_handler(onAllocationFailure); }

void SetExitHandlerForTesting(ExitHandler handler) { gExitHandler.store(handler); }

void ExitProcess(int status) {
  if (ExitHandler handler = gExitHandler.load()) {
    handler(status);
  }
#ifdef QUILLMAR_LEAK_CHECK
  // _exit skips the checker's own exit hook: without this, no run of the program is
  // ever checked for leaks. A leak ends the process with the sanitizer's status.
  __lsan_do_leak_check();
#endif
  _exit(status);
}

}  // namespace util
