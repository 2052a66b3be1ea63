#pragma once
// The process's standard output and error. Every write is one whole piece under a
// lock, so lines from different threads never interleave. Tests may redirect both.
#include <string>
#include <string_view>

namespace util {

void WriteStdout(std::string_view text);
void WriteStderr(std::string_view text);
void FlushStandardStreams();

// Captures what would go to standard output / error (tests). Pass nullptr to restore.
void CaptureStandardStreamsForTesting(std::string* out, std::string* err);

}  // namespace util
