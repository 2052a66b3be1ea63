#include "util/output.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>

#include "util/process.h"
#include "util/system_error.h"

namespace util {
namespace {
std::mutex gOutputMutex;
std::string* gCapturedOut = nullptr;
std::string* gCapturedErr = nullptr;

// Writes all of `text` to the descriptor; 0 or the errno of the failed write.
int writeAll(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Output that could not be written is a failed run: the user or the pipeline reading it
// would otherwise take a partial result for a whole one. A reader that went away
// needs no explanation; any other failure gets one line where it can still be read.
[[noreturn]] void failedStandardOutput(int error) {
  if (error != EPIPE) writeAll(STDERR_FILENO, "write /dev/stdout: " + SystemMessage(error) + "\n");
  ExitProcess(1);
}

// The capture targets are read under the lock: tests switch them while other threads
// may be writing.
int writeTo(bool standardOutput, std::string_view text) {
  std::lock_guard<std::mutex> lock(gOutputMutex);
  if (std::string* capture = standardOutput ? gCapturedOut : gCapturedErr; capture != nullptr) {
    capture->append(text);
    return 0;
  }
  return writeAll(standardOutput ? STDOUT_FILENO : STDERR_FILENO, text);
}
}  // namespace

void WriteStdout(std::string_view text) {
  if (const int error = writeTo(true, text)) failedStandardOutput(error);
}

// Nothing is left to tell a user whose standard error fails.
void WriteStderr(std::string_view text) { writeTo(false, text); }

void FlushStandardStreams() {
  std::lock_guard<std::mutex> lock(gOutputMutex);
  std::fflush(stdout);
  std::fflush(stderr);
}

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

void CaptureStandardStreamsForTesting(std::string* out, std::string* err) {
  std::lock_guard<std::mutex> lock(gOutputMutex);
  gCapturedOut = out;
  gCapturedErr = err;
}

}  // namespace util
