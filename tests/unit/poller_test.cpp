#include "cmd/poller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillmar {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A scripted service: each re-read answers the next phase of the script (the last repeats).
struct ScriptedReads {
  explicit ScriptedReads(std::vector<model::Phase> script) : phases(std::move(script)) {}
  util::Result<model::Deployment> next() {
    std::lock_guard<std::mutex> lock(mutex);
    model::Deployment d;
    d.CurrentPhase = phases[std::min(reads, phases.size() - 1)];
    ++reads;
    return {d, std::nullopt};
  }
  std::size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return reads;
  }
  std::mutex mutex;
  std::vector<model::Phase> phases;
  std::size_t reads = 0;
};

PollSteps stepsUntilPhase(std::shared_ptr<ScriptedReads> reads, model::Phase wanted) {
  PollSteps steps;
  steps.read = [reads] { return reads->next(); };
  steps.readFailed = [](const std::string& err) { ADD_FAILURE() << "unexpected read failure: " << err; };
  steps.refreshed = [wanted](const model::Deployment& fresh) { return fresh.CurrentPhase == wanted; };
  steps.reachedText = "phase reached";
  return steps;
}

class PollerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    WaitForPollersToEndForTesting();
    SetPollIntervalForTesting(0);
  }
};

TEST_F(PollerTest, ReReadsAfterEveryPauseUntilTheWantedStateAndHandsItsTextOver) {
  SetPollIntervalForTesting(util::Millisecond);
  auto reads = std::make_shared<ScriptedReads>(std::vector<model::Phase>{1, 1, 2});
  auto outcome = WaitForPoller(30 * util::Second, stepsUntilPhase(reads, 2));
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.value, std::optional<std::string>("phase reached"));
  WaitForPollersToEndForTesting();
  EXPECT_EQ(reads->count(), 3u);  // and none after the wanted state
}

TEST_F(PollerTest, TheFirstReadComesOnlyAfterOnePause) {
  SetPollIntervalForTesting(60 * util::Millisecond);
  std::atomic<Clock::rep> firstRead{0};
  PollSteps steps;
  steps.read = [&] {
    firstRead = Clock::now().time_since_epoch().count();
    return util::Result<model::Deployment>{};
  };
  steps.readFailed = [](const std::string&) {};
  steps.refreshed = [](const model::Deployment&) { return true; };
  const auto start = Clock::now();
  auto outcome = WaitForPoller(30 * util::Second, steps);
  EXPECT_TRUE(outcome.value.has_value());
  EXPECT_GE(Clock::time_point(Clock::duration(firstRead.load())) - start, 60ms);
}

TEST_F(PollerTest, DeadlineBeforeAnyReadStopsTheSleepingPoller) {
  // The default ten-second pause stays: the poller must be woken, not waited for.
  for (util::Duration wait : {util::Duration(0), -5 * util::Second, 20 * util::Millisecond}) {
    auto reads = std::make_shared<ScriptedReads>(std::vector<model::Phase>{2});
    auto outcome = WaitForPoller(wait, stepsUntilPhase(reads, 2));
    ASSERT_TRUE(outcome.ok());
    EXPECT_FALSE(outcome.value.has_value()) << "wait " << wait;
    WaitForPollersToEndForTesting();
    EXPECT_EQ(reads->count(), 0u) << "wait " << wait;
  }
}

TEST_F(PollerTest, StateFoundAfterTheDeadlineNeitherBlocksNorIsReported) {
  SetPollIntervalForTesting(util::Millisecond);
  // The re-read is still under way when the deadline passes and only then finds the state.
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  std::atomic<int> refreshes{0};
  PollSteps steps;
  steps.read = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    released.wait(lock, [&] { return release; });
    model::Deployment d;
    d.CurrentPhase = 2;
    return util::Result<model::Deployment>{d, std::nullopt};
  };
  steps.readFailed = [](const std::string&) {};
  steps.refreshed = [&](const model::Deployment&) {
    ++refreshes;
    return true;
  };
  auto outcome = WaitForPoller(50 * util::Millisecond, steps);
  EXPECT_FALSE(outcome.value.has_value());
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
    released.notify_all();
  }
  WaitForPollersToEndForTesting();  // would hang if the poller waited on its hand-off
  EXPECT_EQ(refreshes.load(), 0);
}

TEST_F(PollerTest, FailedReReadIsReportedAndNothingIsHandedOver) {
  SetPollIntervalForTesting(util::Millisecond);
  std::mutex mutex;
  std::vector<std::string> failures;
  std::atomic<int> refreshes{0};
  PollSteps steps;
  steps.read = [] { return util::Result<model::Deployment>::failure("Error 500 from the service"); };
  steps.readFailed = [&](const std::string& err) {
    std::lock_guard<std::mutex> lock(mutex);
    failures.push_back(err);
  };
  steps.refreshed = [&](const model::Deployment&) {
    ++refreshes;
    return true;
  };
  auto outcome = WaitForPoller(util::Second, steps);
  EXPECT_FALSE(outcome.value.has_value());
  WaitForPollersToEndForTesting();
  EXPECT_EQ(failures, std::vector<std::string>{"Error 500 from the service"});
  EXPECT_EQ(refreshes.load(), 0);
}

TEST_F(PollerTest, IntervalSettingFallsBackToTenSeconds) {
  EXPECT_EQ(PollInterval(), 10 * util::Second);
  SetPollIntervalForTesting(50 * util::Millisecond);
  EXPECT_EQ(PollInterval(), 50 * util::Millisecond);
  SetPollIntervalForTesting(-1);
  EXPECT_EQ(PollInterval(), 10 * util::Second);
}

}  // namespace
}  // namespace quillmar
