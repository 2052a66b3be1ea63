#include "util/output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "util/process.h"
#include "util/system_error.h"

namespace util {
namespace {
std::mutex gOutputMutex;
std::string* gCapturedOut = nullptr;
std::string* gCapturedErr = nullptr;

// Waits until a non-blocking descriptor takes bytes again; 0 or the errno of the wait.
int waitUntilWritable(int fd) {
  pollfd writable{fd, POLLOUT, 0};
  while (::poll(&writable, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Output that could not be written is a failed run: the user or the pipeline reading it
// would otherwise take a partial result for a whole one. A reader that went away
// needs no explanation; any other failure gets one line where it can still be read.
[[noreturn]] void failedStandardOutput(int error) {
  if (error != EPIPE) WriteFully(STDERR_FILENO, "write /dev/stdout: " + SystemMessage(error) + "\n");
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
  return WriteFully(standardOutput ? STDOUT_FILENO : STDERR_FILENO, text);
}
}  // namespace

void WriteStdout(std::string_view text) {
  if (const int error = writeTo(true, text)) failedStandardOutput(error);
}

// Nothing is left to tell a user whose standard error fails.
void WriteStderr(std::string_view text) { writeTo(false, text); }

// A descriptor shared with other programs (a terminal, a pipe) may have been left
// non-blocking by whoever started this one: a full one is waited for, as for a
// blocking one, never taken for a failure.
int WriteFully(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (const int error = waitUntilWritable(fd)) return error;
      continue;
    }
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

void CaptureStandardStreamsForTesting(std::string* out, std::string* err) {
  std::lock_guard<std::mutex> lock(gOutputMutex);
  gCapturedOut = out;
  gCapturedErr = err;
}

}  // namespace util
