#include "cmd/poller.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "util/channel.h"

namespace quillmar {
namespace {

constexpr util::Duration kPollInterval = 10 * util::Second;
// Longer than any wait can matter; keeps the clock arithmetic in range for huge waits.
constexpr util::Duration kLongestTimer = 100LL * 365 * 24 * util::Hour;

std::atomic<util::Duration> gPollInterval{kPollInterval};

// Counts pollers still running so tests can wait for them before tearing down.
struct LivePollers {
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;
};
LivePollers& livePollers() {
  static LivePollers* live = new LivePollers;  // outlives every poller, even at process end
  return *live;
}
void pollerStarted() {
  std::lock_guard<std::mutex> lock(livePollers().mutex);
  ++livePollers().count;
}
void pollerEnded() {
  std::lock_guard<std::mutex> lock(livePollers().mutex);
  --livePollers().count;
  livePollers().ended.notify_all();
}

// What the command and its poller share; the poller keeps it alive after the command has gone.
class PollerShared {
 public:
  explicit PollerShared(PollSteps steps) : steps_(std::move(steps)) {}

  const PollSteps& steps() const { return steps_; }
  util::Channel<std::string>& waitOverChannel() { return waitOverChannel_; }

  // Sleeps `interval`; false when told to stop meanwhile (or before).
  bool sleepUnlessStopped(util::Duration interval) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto length = std::chrono::nanoseconds(std::min(interval, kLongestTimer));
    return !wake_.wait_for(lock, length, [&] { return stopped_; });
  }

  bool stopped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
  }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
      wake_.notify_all();
    }
    waitOverChannel_.close();
  }

 private:
  const PollSteps steps_;
  util::Channel<std::string> waitOverChannel_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
};

void pollLoop(const std::shared_ptr<PollerShared>& shared) {
  const PollSteps& steps = shared->steps();
  while (shared->sleepUnlessStopped(PollInterval())) {
    util::Result<model::Deployment> fresh = steps.read();
    // The command has already answered; a late record changes nothing.
    if (shared->stopped()) return;
    if (fresh.err) {
      steps.readFailed(*fresh.err);
      return;
    }
    if (steps.refreshed(fresh.value)) {
      shared->waitOverChannel().send(steps.reachedText);
      return;
    }
  }
}

}  // namespace

util::Duration PollInterval() { return gPollInterval.load(); }

void SetPollIntervalForTesting(util::Duration interval) {
  gPollInterval.store(interval > 0 ? interval : kPollInterval);
}

util::Result<std::optional<std::string>> WaitForPoller(util::Duration wait, PollSteps steps) {
  auto shared = std::make_shared<PollerShared>(std::move(steps));
  pollerStarted();
  try {
    std::thread([shared] {
      pollLoop(shared);
      pollerEnded();
    }).detach();
  } catch (const std::system_error& e) {
    pollerEnded();
    return util::Result<std::optional<std::string>>::failure(std::string("cannot start the poller: ") + e.what());
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(std::min(wait, kLongestTimer));
  std::optional<std::string> text = shared->waitOverChannel().receiveUntil(deadline);
  if (!text) shared->stop();
  return {std::move(text), std::nullopt};
}

void WaitForPollersToEndForTesting() {
  std::unique_lock<std::mutex> lock(livePollers().mutex);
  livePollers().ended.wait(lock, [] { return livePollers().count == 0; });
}

}  // namespace quillmar
