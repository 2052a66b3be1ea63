// The bound on what an answer's body may hold, bytes and the room made for them alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "http/body_limit.h"

namespace http {
namespace {

TEST(AppendWithinLimit, TakesBytesUpToTheLimitAndMakesNoRoomPastIt) {
  EXPECT_EQ(BodyTooLargeText(), "response body larger than 128 MiB");
  // Pieces of odd sizes: a string's own growth would double its room past the limit.
  for (std::size_t piece : {std::size_t{65491}, std::size_t{3 * 4096 + 1}, std::size_t{1} << 20}) {
    const std::string bytes(piece, 'x');
    std::string body;
    while (AppendWithinLimit(body, bytes)) ASSERT_LE(body.capacity(), kMaxBodyBytes) << piece;
    EXPECT_GT(body.size() + piece, kMaxBodyBytes) << piece;
    EXPECT_TRUE(AppendWithinLimit(body, std::string(kMaxBodyBytes - body.size(), 'x'))) << piece;
    EXPECT_EQ(body.size(), kMaxBodyBytes) << piece;
    EXPECT_FALSE(AppendWithinLimit(body, "x")) << piece;
    EXPECT_EQ(body.size(), kMaxBodyBytes) << piece;
    EXPECT_EQ(body.capacity(), kMaxBodyBytes) << piece;
  }
}

// Growing copies the body into new room, so for a moment it is held twice: what is
// copied must stay within half the limit, whatever room the body started with (a
// Content-Length gives it some up front) and whatever the sizes of the pieces.
TEST(AppendWithinLimit, NeverCopiesMoreThanHalfTheLimitWhenMakingRoom) {
  for (std::size_t start : {std::size_t{0}, std::size_t{10'000'003}, std::size_t{16} << 20}) {
    for (std::size_t piece : {std::size_t{65491}, std::size_t{16384}, std::size_t{1'000'003}}) {
      const std::string bytes(piece, 'x');
      std::string body;
      body.reserve(start);
      std::size_t copiedAtMost = 0;
      for (;;) {
        const std::size_t before = body.capacity();
        const std::size_t held = body.size();
        if (!AppendWithinLimit(body, bytes)) break;
        if (body.capacity() != before) copiedAtMost = std::max(copiedAtMost, held);
      }
      EXPECT_LE(copiedAtMost, kMaxBodyBytes / 2) << "start " << start << ", pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace http
