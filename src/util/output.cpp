#include "util/output.h"

#include <cstdio>
#include <mutex>

namespace util {
namespace {
std::mutex gOutputMutex;
std::string* gCapturedOut = nullptr;
std::string* gCapturedErr = nullptr;

// The capture targets are read under the lock: tests switch them while other threads
// may be writing.
void writeTo(bool standardOutput, std::string_view text) {
  std::lock_guard<std::mutex> lock(gOutputMutex);
  if (std::string* capture = standardOutput ? gCapturedOut : gCapturedErr; capture != nullptr) {
    capture->append(text);
    return;
  }
  std::FILE* stream = standardOutput ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}
}  // namespace

void WriteStdout(std::string_view text) { writeTo(true, text); }
void WriteStderr(std::string_view text) { writeTo(false, text); }

void FlushStandardStreams() {
  std::lock_guard<std::mutex> lock(gOutputMutex);
  std::fflush(stdout);
  std::fflush(stderr);
}

void CaptureStandardStreamsForTesting(std::string* out, std::string* err) {
  std::lock_guard<std::mutex> lock(gOutputMutex);
  gCapturedOut = out;
  gCapturedErr = err;
}

}  // namespace util
