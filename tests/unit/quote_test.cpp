#include <gtest/gtest.h>

#include "util/quote.h"
#include "util/token_hiding.h"

namespace util {
namespace {

TEST(QuoteText, EscapesLikeTheConventionalQuotedForm) {
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"https://a.b:8443/x y", "\"https://a.b:8443/x y\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {std::string("\x00\x1b\x7f", 3), "\"\\x00\\x1b\\x7f\""},
      {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},  // printable letters and symbols stay
      {"\xC2\xA0", "\"\\u00a0\""},                                      // no-break space is not printable
      {"\xC2\x85", "\"\\u0085\""},                                      // C1 control
      {"\xE2\x80\x8B", "\"\\u200b\""},                                  // zero-width space (format)
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},                             // an encoded replacement character
      {"\xF3\xA0\x80\x81", "\"\\U000e0001\""},                          // a tag character
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},                     // an emoji is a symbol
      {"%\xff", "\"%\\xff\""},                                          // not UTF-8
      {"%\xE2\x82", "\"%\\xe2\\x82\""},                                 // a truncated character
      {"\xC0\xAF", "\"\\xc0\\xaf\""},                                   // overlong
      {"\xED\xA0\x80", "\"\\xed\\xa0\\x80\""},                          // a surrogate
      {"\xF4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},                 // beyond the last code point
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteText(c.text), c.want) << c.want;
}


TEST(QuoteText, EscapesLikeGoPercentQ) {
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"i18n/messages/fr.json", R"("i18n/messages/fr.json")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir", R"("C:\\dir")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
      {"délai", "\"délai\""},
      {"\xe2\x82\xac 😀", "\"\xe2\x82\xac 😀\""},  // printable non-ASCII stays as is
      {"\xff", R"("\xff")"},                     // not UTF-8
      {"\xc3", R"("\xc3")"},                     // cut sequence
      {"\xc0\xaf", R"("\xc0\xaf")"},             // overlong form
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},     // surrogate
      {"\xc2\x85", R"("\u0085")"},               // C1 control
      {"\xc2\xa0", R"("\u00a0")"},               // no-break space
      {"\xe2\x80\xa8", R"("\u2028")"},           // line separator
      {"\xef\xbb\xbf", R"("\ufeff")"},           // byte order mark
      {"\xf3\xb0\x80\x80", R"("\U000f0000")"},   // private use, beyond 16 bits
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteText(c.text), c.want) << c.want;
}

// A flag's value, quoted in its error on standard error, may be the token itself.
TEST(QuoteText, HidesTheAccessTokenInWhatItQuotes) {
  SetAccessTokenToHide("bearer SECRET-tok-8f3a9c");
  EXPECT_EQ(QuoteText("SECRET-tok-8f3a9c"), "\"[PRIVATE DATA HIDDEN]\"");
  EXPECT_EQ(QuoteText("a\tbearer SECRET-tok-8f3a9c"), "\"a\\t[PRIVATE DATA HIDDEN]\"");
  EXPECT_EQ(QuoteText("Bearer secret-TOK-8f3a9c\n"), "\"[PRIVATE DATA HIDDEN]\\n\"");
  SetAccessTokenToHide("");
  EXPECT_EQ(QuoteText("SECRET-tok-8f3a9c"), "\"SECRET-tok-8f3a9c\"");
}

}  // namespace
}  // namespace util
