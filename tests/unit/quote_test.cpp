#include <gtest/gtest.h>

#include "util/quote.h"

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

}  // namespace
}  // namespace util
