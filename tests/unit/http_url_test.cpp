/*
 * Table-driven checks of the URL and header helpers: how ParseUrl splits a URL into scheme, host
 * and port, and request target, and writes it back; its error texts; how ResolveReference joins a
 * reference to a base; and how CanonicalHeaderKey cases a name. Each test walks its array of cases
 * and tags every failure with the input that caused it.
 */
#include <gtest/gtest.h>

#include "http/headers.h"
#include "http/url.h"

namespace http {
namespace {

TEST(ParseUrl, SplitsTheParts) {
  struct Case {
    const char* text;
    const char* scheme;
    const char* hostPort;
    const char* target;
    const char* whole;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/v1/info/", "http", "127.0.0.1:8080", "/v1/info/", "http://127.0.0.1:8080/v1/info/"},
      {"HTTPS://svc.example.test", "https", "svc.example.test", "/", "https://svc.example.test"},
      {"https://svc.example.test//v1/s/update/x/?force=true", "https", "svc.example.test",
       "//v1/s/update/x/?force=true", "https://svc.example.test//v1/s/update/x/?force=true"},
      {"http://[::1]:9/a", "http", "[::1]:9", "/a", "http://[::1]:9/a"},
      {"http://u:p@h/a#frag", "http", "h", "/a", "http://u:p@h/a"},
      // Escapes stay as written; bytes that may not stand in a path are escaped.
      {"http://h/a%2Fb%20c/", "http", "h", "/a%2Fb%20c/", "http://h/a%2Fb%20c/"},
      {"http://h/a b/\xC3\xA9", "http", "h", "/a%20b/%C3%A9", "http://h/a%20b/%C3%A9"},
      {"http://h/p?q=a b", "http", "h", "/p?q=a%20b", "http://h/p?q=a%20b"},
      {"file:///etc/passwd", "file", "", "/etc/passwd", "file:///etc/passwd"},
  };
  for (const Case& c : cases) {
    auto got = ParseUrl(c.text);
    ASSERT_FALSE(got.err) << c.text << ": " << *got.err;
    EXPECT_EQ(got.value.scheme, c.scheme) << c.text;
    EXPECT_EQ(got.value.hostPort(), c.hostPort) << c.text;
    EXPECT_EQ(got.value.requestTarget(), c.target) << c.text;
    EXPECT_EQ(got.value.String(), c.whole) << c.text;
  }
}

TEST(ParseUrl, RefusesWhatCannotBeARequestUrl) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"http://h/a\nb", "parse http://h/a\\nb: invalid control character in URL"},  // shown visibly
      {"http://h/%zz", "parse http://h/%zz: invalid URL escape \"%zz\""},
      {"http://h/a%2", "parse http://h/a%2: invalid URL escape \"%2\""},
      {"http://h%41/", "parse http://h%41/: hexadecimal escape in host"},
      {"http://h:80a/", "parse http://h:80a/: invalid port \":80a\" after host"},
      {"http://a b/", "parse http://a b/: invalid character \" \" in host name"},
      {"://h/", "parse ://h/: missing protocol scheme"},
      // A password that ended the authority early is hidden, in the text and the reason.
      {"http://u:pw/x@h/", "parse http://u:***@h/: invalid port \"***\" after host"},
      {"http://u:p w/x@h/", "parse http://u:***@h/: invalid port \"***\" after host"},
      // The authority is well-formed, so the "@" is in the path.
      {"http://u:1/x@h\t", "parse http://u:1/x@h\\t: invalid control character in URL"},
      {"http://u:pw@a b/", "parse http://u:***@a b/: invalid character \" \" in host name"},
  };
  for (const Case& c : cases) {
    auto got = ParseUrl(c.text);
    ASSERT_TRUE(got.err) << c.text;
    EXPECT_EQ(*got.err, c.error);
  }
}

TEST(ResolveReference, FollowsTheReferenceRules) {
  // The base carries user info, a port and a query, so each case shows which of them a reference
  // keeps.
  const auto base = ParseUrl("https://u@svc.test:8443/v1/s/update/x/?a=1").value;
  struct Case {
    const char* location;
    const char* want;
  };
  const Case cases[] = {
      {"/v1/other/", "https://u@svc.test:8443/v1/other/"},
      {"other/", "https://u@svc.test:8443/v1/s/update/x/other/"},
      {"../y/", "https://u@svc.test:8443/v1/s/update/y/"},
      {"?b=2", "https://u@svc.test:8443/v1/s/update/x/?b=2"},
      {"", "https://u@svc.test:8443/v1/s/update/x/?a=1"},
      {"//elsewhere.test/p", "https://elsewhere.test/p"},
      {"http://plain.test/a/./b/../c", "http://plain.test/a/c"},
      {"file:///etc/passwd", "file:///etc/passwd"},
  };
  for (const Case& c : cases) {
    auto got = ResolveReference(base, c.location);
    ASSERT_FALSE(got.err) << c.location;
    EXPECT_EQ(got.value.String(), c.want) << c.location;
  }
}

TEST(CanonicalHeaderKey, UpperCasesWordStartsOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"content-type", "Content-Type"}, {"X-CF-REQUESTID", "X-Cf-Requestid"}, {"x-client-ip", "X-Client-Ip"},
      {"accept", "Accept"},             {"bad name", "bad name"},             {"we\xC3\xA9rd", "we\xC3\xA9rd"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(CanonicalHeaderKey(in), want) << in;
}

}  // namespace
}  // namespace http
