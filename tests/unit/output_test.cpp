// Standard output and error as the tests see them: captures that a test switches while
// other threads (detached command workers, say) are still writing.
#include "util/output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace util {
namespace {

TEST(Output, CapturesCanBeSwitchedWhileAnotherThreadWrites) {
  std::string first, second, errors;
  CaptureStandardStreamsForTesting(&first, &errors);
  std::atomic<bool> started{false};
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop.load()) {
      WriteStdout("out\n");
      WriteStderr("err\n");
      started.store(true);
    }
  });
  while (!started.load()) std::this_thread::yield();
  for (int i = 0; i < 2000; ++i) CaptureStandardStreamsForTesting(i % 2 == 0 ? &second : &first, &errors);
  stop.store(true);
  writer.join();
  CaptureStandardStreamsForTesting(nullptr, nullptr);

  // Every piece landed whole in whichever capture was current when it was written.
  for (const std::string* capture : {&first, &second, &errors}) {
    ASSERT_EQ(capture->size() % 4, 0u);
    for (std::size_t i = 0; i < capture->size(); i += 4) {
      EXPECT_EQ(capture->substr(i, 4), capture == &errors ? "err\n" : "out\n");
    }
  }
  EXPECT_FALSE(first.empty());
}

}  // namespace
}  // namespace util
