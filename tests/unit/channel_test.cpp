/*
 * Checks util::Channel as a hand-over point with no buffer. send blocks until a receiver takes the
 * value. receiveUntil returns an empty optional once its deadline passes, unless a value is
 * already on offer. close releases a waiting sender with false and refuses later sends and
 * receives. Each test runs a sending thread against the test thread, with short sleeps that let
 * the sender reach its wait.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "util/channel.h"

namespace util {
namespace {

using namespace std::chrono_literals;

TEST(Channel, SenderWaitsUntilTheValueIsTaken) {
  Channel<int> channel;
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    channel.send(7);
    sent = true;
  });
  // Gives the sender time to block inside send; if it had not blocked, sent would already be true.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(sent.load());  // nobody has received yet
  EXPECT_EQ(channel.receive(), 7);
  sender.join();
  EXPECT_TRUE(sent.load());
}

TEST(Channel, ReceiveUntilGivesUpAtTheDeadlineAndALateValueStaysOffered) {
  Channel<std::string> channel;
  // Nothing is on offer, so this waits until ten milliseconds past now and comes back empty.
  auto got = channel.receiveUntil(std::chrono::steady_clock::now() + 10ms);
  EXPECT_FALSE(got.has_value());
  // A timed-out receive leaves the channel usable: a send made afterwards is still taken by the
  // next plain receive.
  std::thread late([&] { channel.send("phase reached"); });
  EXPECT_EQ(channel.receive(), "phase reached");
  late.join();
}

TEST(Channel, PastDeadlineStillTakesAValueAlreadyOffered) {
  Channel<int> channel;
  std::thread sender([&] { channel.send(1); });
  while (true) {
    // Spin until the sender has offered; then even a deadline in the past takes it.
    auto got = channel.receiveUntil(std::chrono::steady_clock::now() - 1ms);
    if (got) {
      EXPECT_EQ(*got, 1);
      break;
    }
    // Pauses between attempts so the loop does not spin hard while the sender thread starts.
    std::this_thread::sleep_for(1ms);
  }
  sender.join();
}

}  // namespace
}  // namespace util

namespace util {
namespace {

using namespace std::chrono_literals;

TEST(ChannelClose, ReleasesAWaitingSenderAndRefusesLaterOnes) {
  Channel<std::string> channel;
  std::atomic<int> outcome{-1};
  // -1 means send has not returned yet, 1 that it returned true, 0 that it returned false.
  std::thread sender([&] { outcome = channel.send("status reached") ? 1 : 0; });
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(outcome.load(), -1);  // still waiting for a receiver
  // Closing while the sender is blocked must make its send return false, not leave it waiting.
  channel.close();
  sender.join();
  EXPECT_EQ(outcome.load(), 0);
  EXPECT_FALSE(channel.send("again"));
  // With the channel closed and nothing on offer, even a deadline of now returns empty.
  EXPECT_FALSE(channel.receiveUntil(std::chrono::steady_clock::now()).has_value());
}

TEST(ChannelClose, AValueTakenBeforeTheCloseCountsAsSent) {
  Channel<int> channel;
  std::atomic<bool> delivered{false};
  std::thread sender([&] { delivered = channel.send(3); });
  // The value is taken before close is called, so the sender's send must report true even though
  // close follows.
  EXPECT_EQ(channel.receive(), 3);
  channel.close();
  sender.join();
  EXPECT_TRUE(delivered.load());
}

}  // namespace
}  // namespace util
