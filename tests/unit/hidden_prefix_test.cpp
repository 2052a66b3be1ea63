#include <gtest/gtest.h>

#include <string>

#include "util/hidden_prefix.h"
#include "util/token_hiding.h"

namespace util {
namespace {

const std::string kHidden = kPrivateDataPlaceholder;

// The process's token for one test; none after it.
class ProcessToken {
 public:
  explicit ProcessToken(const std::string& token) { SetAccessTokenToHide(token); }
  ~ProcessToken() { SetAccessTokenToHide(""); }
};

TEST(HiddenPrefix, CutsBetweenCharacters) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t cut;
    std::string want;
  };
  const std::string euro = "\xE2\x82\xAC";
  const std::string grin = "\xF0\x9F\x98\x80";
  const Case cases[] = {
      {"ASCII", "HTTP/1.1 2000 OK", 8, "HTTP/1.1"},
      {"nothing", "abc", 0, ""},
      {"a cut at the end", "abc", 3, "abc"},
      {"a cut past the end", "abc", 200, "abc"},
      {"after a whole character", "caf\xC3\xA9!", 5, "caf\xC3\xA9"},
      {"inside a two-byte character", "caf\xC3\xA9!", 4, "caf"},
      {"after the first byte of three", "a" + euro, 2, "a"},
      {"after the second byte of three", "a" + euro, 3, "a"},
      {"after the third byte of four", "a" + grin + "b", 4, "a"},
      {"after a four-byte character", "a" + grin + "b", 5, "a" + grin},
      // Bytes that form no character are each one on their own.
      {"between stray bytes", "a\x9b\xFF\xC3", 3, "a\x9b\xFF"},
      {"after a lead byte without its continuation", "a\xC3" "b", 2, "a\xC3"},
      {"after continuation bytes of nothing", "a\x80\x80\x80\x80", 4, "a\x80\x80\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, HiddenPrefix(c.text, c.cut)) << c.what;
}

// Cut at every byte of a text that spells the token between two runs of other text: the
// spelling is shown as the placeholder once the cut is past it, and left out whole
// before that, never in part.
TEST(HiddenPrefix, HidesTheTokenBeforeItCuts) {
  const ProcessToken token("bearer SECRET-tok-8f3a9c");
  const std::string before(10, 'x');
  const std::string after(10, 'y');
  const char* const spellings[] = {
      "SECRET-tok-8f3a9c",
      "secret-TOK-8F3A9C",
      "bearer SECRET-tok-8f3a9c",
      "BEARER secret-tok-8f3a9c",
      R"(\u0053ECRET-tok-8f3a9c)",
      R"(\u0062earer\u0020secret-tok-8f3a9\u0043)",
  };
  for (const std::string spelling : spellings) {
    const std::string text = before + spelling + after;
    const std::size_t spellingEnd = before.size() + spelling.size();
    for (std::size_t cut = 0; cut <= text.size() + 1; ++cut) {
      std::string want = text.substr(0, std::min(cut, before.size()));
      if (cut >= spellingEnd) want += kHidden + text.substr(spellingEnd, cut - spellingEnd);
      EXPECT_EQ(want, HiddenPrefix(text, cut)) << spelling << " cut at " << cut;
    }
  }
}

TEST(HiddenPrefix, KeepsWhatIsHiddenBeforeTheSpellingThatCrossesTheCut) {
  const ProcessToken token("bearer SECRET-tok-8f3a9c");
  const std::string text = "a SECRET-tok-8f3a9c b secret-tok-8f3a9c c";
  EXPECT_EQ("a " + kHidden + " b ", HiddenPrefix(text, 30));
  EXPECT_EQ("a " + kHidden + " b " + kHidden + " c", HiddenPrefix(text, 100));
}

// Up to the cut, the raw text may read just as the placeholder does.
TEST(HiddenPrefix, LeavesOutASpellingThatBeginsLikeThePlaceholder) {
  const ProcessToken token("bearer [PRIVATE-tok-8f3a9c");
  EXPECT_EQ("a ", HiddenPrefix("a [PRIVATE-tok-8f3a9c", 10));
  EXPECT_EQ("a ", HiddenPrefix("a [private-tok-8f3a9c", 10));
  EXPECT_EQ("a " + kHidden, HiddenPrefix("a [PRIVATE-tok-8f3a9c", 30));
}

// A text cut short elsewhere, at every byte of a spelling of the token: whatever of the
// spelling made it before the cut is left out; a whole one is the placeholder.
TEST(HiddenCutText, LeavesOutAnEndThatBeginsTheToken) {
  const ProcessToken token("bearer SECRET-tok-8f3a9c");
  const std::string before = "Could not resolve host: x.";
  for (const std::string spelling : {"SECRET-tok-8f3a9c", "secret-TOK-8F3A9C", "Bearer secret-tok-8f3a9c"}) {
    const std::string text = before + spelling;
    for (std::size_t cut = before.size(); cut < text.size(); ++cut) {
      EXPECT_EQ(before, HiddenCutText(text.substr(0, cut))) << spelling << " cut at " << cut;
    }
    EXPECT_EQ(before + kHidden, HiddenCutText(text)) << spelling;
  }
  // An end that begins no spelling stays.
  EXPECT_EQ("host: x.SECRET-tox", HiddenCutText("host: x.SECRET-tox"));
  EXPECT_EQ("resolve host: z", HiddenCutText("resolve host: z"));
  const ProcessToken none("");
  EXPECT_EQ("host: x.SECRET", HiddenCutText("host: x.SECRET"));
}

}  // namespace
}  // namespace util
