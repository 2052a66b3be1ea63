#pragma once
// The process's standard output and error. Every write is one whole piece under a
// lock, so lines from different threads never interleave. Tests may redirect both.
// A write to standard output that fails ends the process with status 1.
#include <string>
#include <string_view>

namespace util {

void WriteStdout(std::string_view text);
void WriteStderr(std::string_view text);
void FlushStandardStreams();

// Makes a write to a closed pipe fail with EPIPE instead of killing the process, so that
// the writer decides what a lost reader means (the program's choice, made at start).
void IgnoreBrokenPipeSignal();

// Captures what would go to standard output / error (tests). Pass nullptr to restore.
void CaptureStandardStreamsForTesting(std::string* out, std::string* err);

}  // namespace util
