/*
 * Checks VisibleOneLine and VisibleFreeText, which turn text into escaped forms that a terminal
 * shows rather than acts on, and the access-token hiding they apply. The first test pins, case by
 * case, which characters each form escapes. The next two check that text needing no escapes comes
 * back byte for byte, including a 100000-byte run, and that an escape is found at any offset. The
 * last sets a token and checks that it becomes kPrivateDataPlaceholder in the escaped output.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "util/token_hiding.h"
#include "util/visible_text.h"

namespace util {
namespace {

// One expected result per form for the same input, with what naming the case in failure messages.
struct Case {
  const char* what;
  std::string text;
  std::string oneLine;   // VisibleOneLine
  std::string freeText;  // VisibleFreeText
};

TEST(VisibleText, EscapesWhatATerminalWouldActOnInBothModes) {
  const Case cases[] = {
      {"plain ASCII", "web-1 a.example.test", "web-1 a.example.test", "web-1 a.example.test"},
      {"empty", "", "", ""},
      {"backslash and quotes stay", R"(a\x1b "b" 'c' %s)", R"(a\x1b "b" 'c' %s)", R"(a\x1b "b" 'c' %s)"},
      {"window title", "\x1b]0;title\a", R"(\x1b]0;title\a)", R"(\x1b]0;title\a)"},
      {"clipboard write", "\x1b]52;c;aGk=\a", R"(\x1b]52;c;aGk=\a)", R"(\x1b]52;c;aGk=\a)"},
      {"clear screen", "\x1b[2J", R"(\x1b[2J)", R"(\x1b[2J)"},
      {"named C0", "\b\f\v", R"(\b\f\v)", R"(\b\f\v)"},
      {"other C0 and DEL", std::string("\x00\x01\x1f\x7f", 4), R"(\x00\x01\x1f\x7f)", R"(\x00\x01\x1f\x7f)"},
      {"C1 controls", "\xC2\x80 \xC2\x9B \xC2\x9F", R"(\u0080 \u009b \u009f)", R"(\u0080 \u009b \u009f)"},
      {"first and last bidi embedding/override", "\xE2\x80\xAA \xE2\x80\xAE", R"(\u202a \u202e)",
       R"(\u202a \u202e)"},
      {"bidi isolates", "\xE2\x81\xA6 \xE2\x81\xA9", R"(\u2066 \u2069)", R"(\u2066 \u2069)"},
      {"neighbours of the bidi ranges stay", "\xE2\x80\xA9 \xE2\x80\xAF \xE2\x81\xA5 \xE2\x81\xAA",
       "\xE2\x80\xA9 \xE2\x80\xAF \xE2\x81\xA5 \xE2\x81\xAA", "\xE2\x80\xA9 \xE2\x80\xAF \xE2\x81\xA5 \xE2\x81\xAA"},
      {"UTF-8 beyond C1 stays", "caf\xC3\xA9 \xC2\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xC2\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xC2\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a stray CSI byte", "a\x9b" "2J", R"(a\x9b2J)", R"(a\x9b2J)"},
      {"invalid bytes one by one", "\xFF\xC0\xAF\xE2\x82", R"(\xff\xc0\xaf\xe2\x82)", R"(\xff\xc0\xaf\xe2\x82)"},
      {"encoded surrogate", "\xED\xA0\x80", R"(\xed\xa0\x80)", R"(\xed\xa0\x80)"},
      {"newline and tab", "a\nb\tc", R"(a\nb\tc)", "a\nb\tc"},
      {"CRLF line ends", "a\r\nb\r\n", R"(a\r\nb\r\n)", "a\r\nb\r\n"},
      {"lone CR", "a\rb\r", R"(a\rb\r)", R"(a\rb\r)"},
      {"CR before CRLF", "a\r\r\n", R"(a\r\r\n)", "a\\r\r\n"},
      {"escape first and last", "\x1bmiddle\x1b", R"(\x1bmiddle\x1b)", R"(\x1bmiddle\x1b)"},
  };
  // Free text differs only by keeping newline, tab and a CR directly before LF, so in "a\r\r\n"
  // the first CR is escaped and the second is kept.
  for (const Case& c : cases) {
    EXPECT_EQ(c.oneLine, VisibleOneLine(c.text)) << c.what;
    EXPECT_EQ(c.freeText, VisibleFreeText(c.text)) << c.what;
  }
}

TEST(VisibleText, TextWithNothingToEscapeComesBackByteForByte) {
  const std::string texts[] = {
      "",
      "label: web",
      "Deployment nope not found",
      "d\xC3\xA9ploiement \xE2\x86\x92 \xE4\xB8\xAD\xE6\x96\x87",
      std::string(100000, 'x'),
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(text, VisibleOneLine(text));
    EXPECT_EQ(text, VisibleFreeText(text));
  }
  // An HTTP dump with CRLF headers, a JSON backslash escape and a leading tab passes through free
  // text unchanged.
  const std::string dump = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"a\":\"b\\tc\"}\n\tindented";
  EXPECT_EQ(dump, VisibleFreeText(dump));
}

// A character to escape is found wherever it falls in a plain run, between plain
// neighbours of either end of the printable range.
TEST(VisibleText, FindsWhatToEscapeAtEveryPosition) {
  const std::pair<std::string, std::string> escaped[] = {
      {"\x1b", "\\x1b"}, {std::string(1, '\0'), "\\x00"}, {"\x1f", "\\x1f"}, {"\x7f", "\\x7f"},
      {"\xC2\x9B", "\\u009b"}, {"\xE2\x80\xAE", "\\u202e"}, {"\xFF", "\\xff"}, {"\n", "\\n"},
  };
  const std::string fillers[] = {std::string(24, 'a'), std::string(24, '~'), std::string(24, ' ')};
  for (const auto& [raw, shown] : escaped) {
    for (const std::string& filler : fillers) {
      // at runs from 0 to 24, so the escape is tried before, inside and after each 24-byte filler.
      for (std::size_t at = 0; at <= filler.size(); ++at) {
        const std::string text = filler.substr(0, at) + raw + filler.substr(at);
        EXPECT_EQ(filler.substr(0, at) + shown + filler.substr(at), VisibleOneLine(text)) << shown << " at " << at;
      }
    }
  }
  // UTF-8 that stays, next to plain bytes at every offset.
  for (std::size_t at = 0; at <= 16; ++at) {
    // A two-byte and a four-byte sequence are shifted through 17 offsets and must come back whole
    // each time.
    const std::string text = std::string(at, '~') + "caf\xC3\xA9\xF0\x9F\x98\x80" + std::string(16 - at, '~');
    EXPECT_EQ(text, VisibleOneLine(text)) << at;
  }
}

// The visible forms are where the access token is hidden: in the text as they give it,
// so that an escape they write cannot spell it past the search.
TEST(VisibleText, HidesTheAccessTokenInTheFormItGives) {
  // The token is set for one scope and cleared with an empty token on exit, so later blocks and
  // tests hide nothing.
  struct Token {
    explicit Token(const char* token) { SetAccessTokenToHide(token); }
    ~Token() { SetAccessTokenToHide(""); }
  };
  const std::string hidden = kPrivateDataPlaceholder;
  {
    const Token token("bearer SECRET-tok-8f3a9c");
    const Case cases[] = {
        {"as written, next to escapes", "\x1bSECRET-tok-8f3a9c\n", "\\x1b" + hidden + "\\n",
         "\\x1b" + hidden + "\n"},
        {"the whole value", "bearer SECRET-tok-8f3a9c", hidden, hidden},
        {"spelled with JSON escapes", R"({"m":"\u0053ECRET-tok-8f3a9c"})", R"({"m":")" + hidden + R"("})",
         R"({"m":")" + hidden + R"("})"},
        {"an override inside is no spelling of it", "SECRET-tok-\xE2\x80\xAE" "8f3a9c", R"(SECRET-tok-\u202e8f3a9c)",
         R"(SECRET-tok-\u202e8f3a9c)"},
        {"lower-cased, as a status word is shown", "secret-tok-8f3a9c\t", hidden + "\\t", hidden + "\t"},
        {"the whole value upper-cased", "BEARER SECRET-TOK-8F3A9C", hidden, hidden},
        {"lower-cased and spelled with JSON escapes", R"("\u0073ecret-tok-8f3a9c")", "\"" + hidden + "\"",
         "\"" + hidden + "\""},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(c.oneLine, VisibleOneLine(c.text)) << c.what;
      EXPECT_EQ(c.freeText, VisibleFreeText(c.text)) << c.what;
    }
  }
  {
    // A secret that only the escaped form of a control character spells.
    const Token token("bearer x1b]0;title-1");
    // ESC escapes as a backslash followed by "x1b", so the token "x1b]0;title-1" is found in that
    // escaped text and only the leading backslash stays before the placeholder.
    EXPECT_EQ("\\" + hidden, VisibleOneLine("\x1b]0;title-1"));
    EXPECT_EQ("\\" + hidden, VisibleFreeText("\x1b]0;title-1"));
  }
  EXPECT_EQ("SECRET-tok-8f3a9c", VisibleOneLine("SECRET-tok-8f3a9c")) << "no token, nothing hidden";
}

}  // namespace
}  // namespace util
