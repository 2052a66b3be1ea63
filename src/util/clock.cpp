/*
 * Returns nanoseconds since the Unix epoch from the system clock, or from a function installed by
 * SetNowForTesting.
 */
#include "util/clock.h"

#include <mutex>

namespace util {
namespace {
std::mutex gClockMutex;
std::function<UnixNanos()>& testNow() {
  static std::function<UnixNanos()> now;
  return now;
}
}  // namespace

UnixNanos Now() {
  {
    std::lock_guard<std::mutex> lock(gClockMutex);
    // The installed function runs with the mutex held, so it must not call Now or
    // SetNowForTesting.
    if (testNow()) return testNow()();
  }
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void SetNowForTesting(std::function<UnixNanos()> now) {
  std::lock_guard<std::mutex> lock(gClockMutex);
  testNow() = std::move(now);
}

}  // namespace util
