// Heads rewritten into the form Boost.Beast's parser takes, the bytes handed over in
// pieces of every size so that each line end, status line and fold is split somewhere.
#include <gtest/gtest.h>

#include <string>

#include "http/framing_limits.h"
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
      {"bare line ends", "HTTP/1.1 200 OK\nA: b\nC: d\n\nbody\n\n", "HTTP/1.1 200 OK\r\nA: b\r\nC: d\r\n\r\nbody\n\n"},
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
      // A folded field becomes one line: the blanks around each line end give way to one.
      {"a folded field", "HTTP/1.1 200 OK\r\nA: b \t\r\n \t folded\nC: d\r\n\r\nx \r\n y",
       "HTTP/1.1 200 OK\r\nA: b folded\r\nC: d\r\n\r\nx \r\n y"},
      {"a fold of blanks alone, then a fold", "HTTP/1.1 200 OK\nA: b\n   \r\n\tc\n\n",
       "HTTP/1.1 200 OK\r\nA: b c\r\n\r\n"},
      {"a fold of blanks alone, then the end", "HTTP/1.1 200 OK\nA: b\n   \r\n\r\nx", "HTTP/1.1 200 OK\r\nA: b\r\n\r\nx"},
      {"a value that begins on the next line", "HTTP/1.1 200 OK\r\nA:\r\n b\r\n\r\n", "HTTP/1.1 200 OK\r\nA: b\r\n\r\n"},
      {"blanks that end a line without a fold are kept", "HTTP/1.1 200 OK\r\nA: b \t\r\nC: d\t\n\n",
       "HTTP/1.1 200 OK\r\nA: b \t\r\nC: d\t\r\n\r\n"},
      {"a CR inside a line is kept", "HTTP/1.1 200 OK\r\nA: b \rc\r\r\n\r\n", "HTTP/1.1 200 OK\r\nA: b \rc\r\r\n\r\n"},
      {"no fold right after the status line", "HTTP/1.1 200 OK\r\n  A: b\r\n\r\n", "HTTP/1.1 200 OK\r\n  A: b\r\n\r\n"},
      {"a fold in an interim head", "HTTP/1.1 103\nLink: a\n b\n\nHTTP/1.1 200 OK\nC: d\n e\n\n f\n g",
       "HTTP/1.1 103 \r\nLink: a b\r\n\r\nHTTP/1.1 200 OK\r\nC: d e\r\n\r\n f\n g"},
  };
  for (const Case& c : cases) {
    for (std::size_t piece = 1; piece <= c.bytes.size(); ++piece) {
      EXPECT_EQ(normalised(c.bytes, piece), c.want) << c.what << ", pieces of " << piece;
    }
  }
}

// Folding drops bytes, so the parser cannot count a head's bytes as received: the
// normaliser tells when a head passes the budget, and from then on holds nothing back.
TEST(HeadNormaliser, TellsWhenAHeadAsReceivedPassesTheBudget) {
  HeadNormaliser heads;
  std::string out;
  const std::string start = "HTTP/1.1 200 OK\r\nA: b\r\n";
  heads.append(out, start);
  const std::string blanks(kMaxHeaderBytes / 16, ' ');
  for (int i = 0; i < 15; ++i) heads.append(out, blanks);
  heads.append(out, blanks.substr(start.size()));
  EXPECT_FALSE(heads.passedHeadLimit());
  EXPECT_EQ(out, "HTTP/1.1 200 OK\r\nA: b");  // the fold's blanks, all dropped so far
  heads.append(out, " ");
  EXPECT_TRUE(heads.passedHeadLimit());
  heads.append(out, "\t\r\nfolded\r\n");
  EXPECT_EQ(out, "HTTP/1.1 200 OK\r\nA: b\t\r\nfolded\r\n");

  HeadNormaliser interim;  // each head is counted from its start
  std::string many;
  for (int i = 0; i < 20; ++i) interim.append(many, "HTTP/1.1 100 Continue\r\nX: " + blanks + "\r\n\r\n");
  EXPECT_FALSE(interim.passedHeadLimit());
}

}  // namespace
}  // namespace http
