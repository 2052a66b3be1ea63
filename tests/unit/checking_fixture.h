#pragma once
// A scripted deployment service and a captured terminal for the two checking commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/checking_commands.h"
#include "cmd/multi_cmd.h"
#include "cmd/poller.h"
#include "host/terminal.h"
#include "host/trace.h"
#include "util/clock.h"
#include "util/output.h"
#include "util/process.h"

namespace quillmar::testing {

// Answers each read with the next entry of its script; the last entry repeats.
class ScriptedService {
 public:
  explicit ScriptedService(std::vector<util::Result<model::Deployment>> script) : script_(std::move(script)) {}

  util::Result<model::Deployment> read(const std::string& labelOrId) {
    std::lock_guard<std::mutex> lock(mutex_);
    labelsRead_.push_back(labelOrId);
    return script_[std::min(labelsRead_.size() - 1, script_.size() - 1)];
  }
  std::vector<std::string> labelsRead() {
    std::lock_guard<std::mutex> lock(mutex_);
    return labelsRead_;
  }
  std::size_t reads() { return labelsRead().size(); }

 private:
  std::mutex mutex_;
  std::vector<util::Result<model::Deployment>> script_;
  std::vector<std::string> labelsRead_;
};

inline util::Result<model::Deployment> deploymentIn(model::Phase phase, std::string status = "IN_PROGRESS",
                                                    std::string id = "9a1e-dep") {
  model::Deployment d;
  d.Id = std::move(id);
  d.CurrentPhase = phase;
  d.Status = std::move(status);
  return {d, std::nullopt};
}
inline util::Result<model::Deployment> deploymentWithStatus(std::string status) {
  return deploymentIn(2, std::move(status));
}
inline util::Result<model::Deployment> readFailure(std::string text) {
  return util::Result<model::Deployment>::failure(std::move(text));
}

// The current test's trace file, for a death test's child to remove as it ends.
inline std::filesystem::path gTracePath;

// Standard output captured, a trace file, a clock that moves ten seconds per look.
class CheckingCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Startup();
    cmd_.ui = &ui_;
    util::CaptureStandardStreamsForTesting(&out_, &err_);
    terminal::SetColorsEnabledForTesting(false);
    tracePath_ = std::filesystem::temp_directory_path() /
                 ("quillmar-checking-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".trace");
    std::filesystem::remove(tracePath_);
    trace::NewLogger(tracePath_.string());
    gTracePath = tracePath_;
    auto ticks = std::make_shared<util::UnixNanos>(1'700'000'000LL * util::Second);
    util::SetNowForTesting([ticks] { return *ticks += 10 * util::Second; });
    SetPollIntervalForTesting(util::Millisecond);
  }

  void TearDown() override {
    WaitForPollersToEndForTesting();
    SetPollIntervalForTesting(0);
    util::SetNowForTesting(nullptr);
    trace::ResetForTesting();
    std::filesystem::remove(tracePath_);
    terminal::SetColorsEnabledForTesting(false);
    util::CaptureStandardStreamsForTesting(nullptr, nullptr);
  }

  DeploymentReader readerOf(const std::shared_ptr<ScriptedService>& service) {
    return [service](const std::string& labelOrId) { return service->read(labelOrId); };
  }

  std::string out() {
    // Pointing the capture at the same strings takes the output lock, after which every
    // piece written before, on any thread, is there.
    util::CaptureStandardStreamsForTesting(&out_, &err_);
    return out_;
  }

  std::string traced() {
    std::ifstream in(tracePath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  terminal::UI ui_;
  MultiCmd cmd_;
  std::string out_;
  std::string err_;
  std::filesystem::path tracePath_;
};

// For death tests: what the process wrote to its captured standard output goes to
// standard error as it ends, where the death-test matcher reads it.
inline std::string* gDeathCapture = nullptr;
inline void dumpCaptureAndExit(int status) {
  if (gDeathCapture != nullptr) {
    const std::string text = *gDeathCapture;
    (void)!::write(2, text.data(), text.size());
  }
  // A death test's child ends here, never reaching TearDown: its trace file goes too.
  std::error_code ignored;
  std::filesystem::remove(gTracePath, ignored);
  ::_exit(status);
}

}  // namespace quillmar::testing
