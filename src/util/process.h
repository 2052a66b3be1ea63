#pragma once
// Ending the process from any thread: output written so far is flushed, then the
// process ends at once without running destructors under threads that still run.
namespace util {

[[noreturn]] void ExitProcess(int status);

// Tests may replace how the process ends (for example to throw instead).
using ExitHandler = void (*)(int status);
void SetExitHandlerForTesting(ExitHandler handler);

}  // namespace util
