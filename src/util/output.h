#pragma once
// The process's standard output and error. Every write is one whole piece under a
// lock, so lines from different threads never interleave. Tests may redirect both.
// A write to standard output that fails ends the process with status 1.
#include <string>
#include <string_view>

namespace util {

void WriteStdout(std::string_view text);
void WriteStderr(std::string_view text);

// Writes all of `text` to the descriptor, resuming after interrupted and partial writes
// and waiting while a descriptor left non-blocking is full. Returns 0, or the errno of
// the write that failed.
int WriteFully(int fd, std::string_view text);

// Captures what would go to standard output / error (tests). Pass nullptr to restore.
void CaptureStandardStreamsForTesting(std::string* out, std::string* err);

}  // namespace util
