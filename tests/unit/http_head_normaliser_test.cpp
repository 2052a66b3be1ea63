// Heads rewritten into the form Boost.Beast's parser takes, the bytes handed over in
// pieces of every size so that each line end and status line is split somewhere.
#include <gtest/gtest.h>

#include <string>

#include "http/head_normaliser.h"

namespace http {
namespace {

std::string normalised(const std::string& bytes, std::size_t piece) {
  HeadNormaliser heads;
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += piece) heads.append(out, std::string_view(bytes).substr(at, piece));
  return out;
}

TEST(HeadNormaliser, EndsHeadLinesWithCrlfAndLeavesTheBodyAlone) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string want;
  };
  const Case cases[] = {
      {"already strict", "HTTP/1.1 200 OK\r\nA: b\r\n\r\nbody\nwith\r\nlines\n",
       "HTTP/1.1 200 OK\r\nA: b\r\n\r\nbody\nwith\r\nlines\n"},
      {"bare line ends", "HTTP/1.1 200 OK\nA: b\n  folded\n\nbody\n\n", "HTTP/1.1 200 OK\r\nA: b\r\n  folded\r\n\r\nbody\n\n"},
      {"mixed line ends", "HTTP/1.1 200 OK\r\nA: b\nC: d\r\n\nx\n", "HTTP/1.1 200 OK\r\nA: b\r\nC: d\r\n\r\nx\n"},
      {"no reason phrase", "HTTP/1.1 200\r\n\r\n1 2\n", "HTTP/1.1 200 \r\n\r\n1 2\n"},
      {"no reason phrase, bare line ends", "HTTP/1.0 404\nA: b\n\n", "HTTP/1.0 404 \r\nA: b\r\n\r\n"},
      {"an empty reason phrase", "HTTP/1.1 200 \n\n", "HTTP/1.1 200 \r\n\r\n"},
      {"not a three-digit code", "HTTP/1.1 2000\n\n", "HTTP/1.1 2000\r\n\r\n"},
      {"a header line that looks like a short status", "HTTP/1.1 200 OK\nX 200\n\nY 200\n",
       "HTTP/1.1 200 OK\r\nX 200\r\n\r\nY 200\n"},
      {"interim heads before the real one", "HTTP/1.1 100\n\nHTTP/1.1 103 Early Hints\nLink: x\n\nHTTP/1.1 201\n\na\nb",
       "HTTP/1.1 100 \r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: x\r\n\r\nHTTP/1.1 201 \r\n\r\na\nb"},
      {"switching protocols is the real answer", "HTTP/1.1 101 Switching Protocols\n\nraw\n",
       "HTTP/1.1 101 Switching Protocols\r\n\r\nraw\n"},
      {"a head cut short", "HTTP/1.1 200 OK\nA: b", "HTTP/1.1 200 OK\r\nA: b"},
  };
  for (const Case& c : cases) {
    for (std::size_t piece = 1; piece <= c.bytes.size(); ++piece) {
      EXPECT_EQ(normalised(c.bytes, piece), c.want) << c.what << ", pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace http
