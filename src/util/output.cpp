#include "util/output.h"

#include <cstdio>
#include <mutex>

namespace util {
namespace {
std::mutex gOutputMutex;
std::string* gCapturedOut = nullptr;
std::string* gCapturedErr = nullptr;

void writeTo(std::FILE* stream, std::string* capture, std::string_view text) {
  std::lock_guard<std::mutex> lock(gOutputMutex);
  if (capture != nullptr) {
    capture->append(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}
}  // namespace

void WriteStdout(std::string_view text) { writeTo(stdout, gCapturedOut, text); }
void WriteStderr(std::string_view text) { writeTo(stderr, gCapturedErr, text); }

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
