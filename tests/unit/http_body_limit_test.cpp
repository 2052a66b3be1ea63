// The bound on what an answer's body may hold, bytes and the room made for them alike.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace http
