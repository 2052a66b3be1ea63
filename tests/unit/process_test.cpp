// How the process ends: in builds with the address sanitizer, ExitProcess runs the leak
// check that _exit would otherwise skip.
#include "util/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace util {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif
#else
constexpr bool kLeakChecked = false;
#endif

// The exit status of a child that loses `leaked` allocations and then ends through
// ExitProcess(0).
int exitStatusOfAChildLeaking(int leaked) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (int i = 0; i < leaked; ++i) {
      volatile int* lost = new int[7];
      lost[0] = i;
      lost = nullptr;
    }
    ExitProcess(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ExitProcess, ChecksForLeaksWhereTheSanitizerIsBuiltIn) {
  if (!kLeakChecked) GTEST_SKIP() << "built without the address sanitizer";
  EXPECT_EQ(exitStatusOfAChildLeaking(0), 0);
  EXPECT_NE(exitStatusOfAChildLeaking(3), 0);
}

}  // namespace
}  // namespace util
