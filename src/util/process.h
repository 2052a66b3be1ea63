#pragma once
// How the process behaves as a whole: the policies set once at start, and ending the
// process from any thread at once, without running destructors under threads that
// still run.
namespace util {

// Makes a write to a closed pipe or socket fail with EPIPE instead of killing the
// process, on every thread and in every library, so that the writer decides what a
// lost reader or peer means.
void IgnoreBrokenPipeSignal();

// Makes a failed allocation of the plug-in's own (through operator new, or the JSON
// reader's, which calls the same handler) end the run with one line on standard error
// and status 1, instead of an exception that would abort the process. Libraries that
// allocate through the C library report a failure their own way, ending the call with
// their own message and so the run with status 1: libcurl's and OpenSSL's over https,
// zlib's where an answer or the message catalogue is inflated.
void EndRunOnAllocationFailure();

[[noreturn]] void ExitProcess(int status);

// Tests may replace how the process ends (for example to throw instead).
using ExitHandler = void (*)(int status);
void SetExitHandlerForTesting(ExitHandler handler);

}  // namespace util
