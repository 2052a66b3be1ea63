#include "util/quote.h"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(QuoteGo, EscapesLikeGoPercentQ) {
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
  for (const Case& c : cases) EXPECT_EQ(QuoteGo(c.text), c.want) << c.want;
}

}  // namespace
}  // namespace util
