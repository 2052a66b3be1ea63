/*
 * Checks ParseUrlReference, which splits a URL reference into its parts or returns a reason text,
 * and SchemeOf, which reads only a leading scheme. The first test pins the exact reasons: a
 * missing scheme before a leading colon, a percent sign in the host, and a malformed escape. Each
 * reason quotes the input with any password shown as "***". The other tests check the split fields
 * and which characters a scheme may hold.
 */
#include <gtest/gtest.h>

#include "util/url_ref.h"

namespace util {
namespace {

TEST(ParseUrlReference, RefusesMalformedReferencesWithTheReaderTexts) {
  struct Case {
    std::string text;
    std::string error;  // empty: accepted
  };
  // Bad escapes in the query or in an opaque part pass because neither is unescaped. In the
  // failing cases a fragment is dropped from the quoted text unless the bad escape lies in it. A
  // "#" before the last "@" stays in the password, as "u:p#%4@h" shows.
  const Case cases[] = {
      {"https://h.example.com:8443/p/", ""},
      {"HTTP://h", ""},
      {"http://h/p?q=%zz", ""},  // the query is not unescaped
      {"foo:%zz", ""},           // an opaque part is not unescaped
      {"host:8080", ""},
      {"1http://x", ""},
      {"*", ""},
      {"", ""},
      {"http://h/%41%4a%4F", ""},
      {":foo", "parse :foo: missing protocol scheme"},
      {":", "parse :: missing protocol scheme"},
      {":x#y", "parse :x: missing protocol scheme"},
      {"https://ho%41st/x", "parse https://ho%41st/x: hexadecimal escape in host"},
      {"http://h%/p#x", "parse http://h%/p: hexadecimal escape in host"},
      {"//h%x/p", "parse //h%x/p: hexadecimal escape in host"},
      {"https://u@h%/x", "parse https://u@h%/x: hexadecimal escape in host"},
      {"https://a@b@c%/x", "parse https://a@b@c%/x: hexadecimal escape in host"},
      {"https://u%zz@h/x", "parse https://u%zz@h/x: invalid URL escape \"%zz\""},
      // The text shows a password as "***", and so does the reason where it quotes a piece of it.
      {"https://u:p%4@h", "parse https://u:***@h: invalid URL escape \"***\""},
      {"https://u:p#%4@h", "parse https://u:***@h: invalid URL escape \"***\""},
      {"https://u:p#x@h#%4", "parse https://u:***@h#%4: invalid URL escape \"%4\""},
      {"https://u:p@h/a%4#x", "parse https://u:***@h/a%4: invalid URL escape \"%4\""},
      {"https://u%3:p@h", "parse https://u%3:***@h: invalid URL escape \"%3\""},  // the name ends at ":"
      {"https://a%@b@c/x", "parse https://a%@b@c/x: invalid URL escape \"%@b\""},
      {"https://u%zz@h%/x", "parse https://u%zz@h%/x: invalid URL escape \"%zz\""},  // user part first
      {"http://h/a%zzb", "parse http://h/a%zzb: invalid URL escape \"%zz\""},
      {"http://h/a%", "parse http://h/a%: invalid URL escape \"%\""},
      {"http://h/a%\xff\xfe", "parse http://h/a%\\xff\\xfe: invalid URL escape \"%\\xff\\xfe\""},
      {"abc%zz", "parse abc%zz: invalid URL escape \"%zz\""},
      {"///h%x", "parse ///h%x: invalid URL escape \"%x\""},
      {"http://h/p#frag%zz", "parse http://h/p#frag%zz: invalid URL escape \"%zz\""},
      {"http://h/p%zz#frag%zz", "parse http://h/p%zz: invalid URL escape \"%zz\""},
  };
  for (const Case& c : cases) {
    Result<UrlReference> got = ParseUrlReference(c.text);
    if (c.error.empty()) {
      EXPECT_FALSE(got.err) << c.text << ": " << got.err.value_or("");
    } else {
      // ASSERT returns from the test instead of dereferencing an error that never came.
      ASSERT_TRUE(got.err) << c.text;
      EXPECT_EQ(*got.err, c.error);
    }
  }
}

TEST(ParseUrlReference, SplitsTheParts) {
  // The scheme comes back lower-cased and the port stays in host. User holds name and password
  // together, unmasked.
  Result<UrlReference> got = ParseUrlReference("HTTPS://me:pw@h.example.com:8443/a/b?x=1#top");
  ASSERT_FALSE(got.err);
  EXPECT_EQ(got.value.scheme, "https");
  EXPECT_EQ(got.value.user, "me:pw");
  EXPECT_EQ(got.value.host, "h.example.com:8443");
  EXPECT_EQ(got.value.path, "/a/b");
  EXPECT_EQ(got.value.rawQuery, "x=1");
  EXPECT_EQ(got.value.fragment, "top");

  // With no "//" after the scheme, the rest is kept whole as the opaque part and host stays empty,
  // even though it holds an "@".
  got = ParseUrlReference("mailto:someone@example.com");
  ASSERT_FALSE(got.err);
  EXPECT_EQ(got.value.scheme, "mailto");
  EXPECT_EQ(got.value.opaque, "someone@example.com");
  EXPECT_EQ(got.value.host, "");
}

TEST(SchemeOf, NeedsALetterFirstAndOnlySchemeCharacters) {
  struct Case {
    std::string text;
    std::string scheme;
  };
  const Case cases[] = {
      {"http://x", "http"}, {"Svn+SSH.v-2:x", "Svn+SSH.v-2"}, {"h:", "h"},  {"1a:x", ""},
      {":x", ""},           {"a_b:x", ""},                   {"noColon", ""}, {"a b:x", ""},
  };
  // A scheme needs a leading letter, then only letters, digits, "+", "-" or ".". "h:" shows that
  // an empty rest is fine; every other listed failure gives the empty string.
  for (const Case& c : cases) EXPECT_EQ(SchemeOf(c.text), c.scheme) << c.text;
}

}  // namespace
}  // namespace util
