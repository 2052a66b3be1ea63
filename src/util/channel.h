#pragma once
// An unbuffered hand-off between two threads: a sender waits until a receiver has
// taken its value. A receiver may give up at a deadline; a value offered after that
// stays offered (its sender keeps waiting) until someone receives it, the channel is
// closed, or the process ends.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace util {

template <typename T>
class Channel {
 public:
  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Blocks until a receiver has taken the value (true) or the channel is closed (false).
  bool send(T value) {
    std::unique_lock<std::mutex> lock(mutex_);
    senderSlotFree_.wait(lock, [&] { return closed_ || !offered_.has_value(); });
    if (closed_) return false;
    offered_ = std::move(value);
    const std::uint64_t ticket = ++sent_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return taken_ >= ticket || closed_; });
    if (taken_ >= ticket) return true;
    offered_.reset();  // still ours: nobody took it before the close
    return false;
  }

  // Releases every waiting and later sender without a value taken. For a receiver
  // that has stopped listening for good; nobody may receive without a deadline after it.
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
    senderSlotFree_.notify_all();
  }

  // Blocks without limit until a value arrives.
  T receive() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return offered_.has_value(); });
    return take();
  }

  // Waits until `deadline` at most; empty when nothing arrived in time.
  template <typename Clock, typename Dur>
  std::optional<T> receiveUntil(std::chrono::time_point<Clock, Dur> deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [&] { return offered_.has_value(); })) return std::nullopt;
    return take();
  }

 private:
  T take() {
    T value = std::move(*offered_);
    offered_.reset();
    ++taken_;
    changed_.notify_all();
    senderSlotFree_.notify_one();
    return value;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable senderSlotFree_;
  std::optional<T> offered_;
  std::uint64_t sent_ = 0;
  std::uint64_t taken_ = 0;
  bool closed_ = false;
};

}  // namespace util
