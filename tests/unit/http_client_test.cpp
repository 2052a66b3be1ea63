#include <gtest/gtest.h>

#include <vector>

#include "http/client.h"
#include "http/dump.h"
#include "http/wire_headers.h"
#include "scripted_transport.h"

namespace http {
namespace {

using testsupport::ScriptedTransport;

Request call(std::string method, std::string url, std::optional<std::string> body = std::nullopt) {
  return Request{std::move(method), std::move(url), {{"Accept", "application/json"}, {"Authorization", "bearer t"}},
                 std::move(body)};
}

TEST(RedirectPolicy, FollowsByMethodAndStatus) {
  struct Case {
    const char* method;
    int status;
    RedirectAction want;
  };
  const Case cases[] = {
      {"GET", 301, RedirectAction::kFollow},        {"GET", 302, RedirectAction::kFollow},
      {"GET", 303, RedirectAction::kFollow},        {"GET", 307, RedirectAction::kFollow},
      {"GET", 308, RedirectAction::kReturn},        {"GET", 300, RedirectAction::kReturn},
      {"GET", 304, RedirectAction::kReturn},        {"POST", 301, RedirectAction::kReturn},
      {"POST", 302, RedirectAction::kFollowAsGet},  {"POST", 303, RedirectAction::kFollowAsGet},
      {"POST", 307, RedirectAction::kReturn},       {"PUT", 302, RedirectAction::kFollowAsGet},
      {"PUT", 303, RedirectAction::kFollowAsGet},   {"PUT", 301, RedirectAction::kReturn},
      {"DELETE", 301, RedirectAction::kReturn},     {"DELETE", 302, RedirectAction::kReturn},
      {"DELETE", 303, RedirectAction::kReturn},     {"DELETE", 307, RedirectAction::kReturn},
      {"GET", 200, RedirectAction::kReturn},
  };
  for (const Case& c : cases) EXPECT_EQ(RedirectPolicy(c.method, c.status), c.want) << c.method << " " << c.status;
}

TEST(Do, FollowsAGetRedirectWithOnlyAReferer) {
  ScriptedTransport t;
  t.answer(302, {{"Location", "/v1/moved/"}});
  t.answer(200, {}, "{}");
  auto got = Do(t, call("GET", "http://svc.test/v1/s/update/x/"));
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_EQ(got.value.statusCode, 200);
  ASSERT_EQ(t.sent.size(), 2u);
  EXPECT_EQ(t.sent[1].method, "GET");
  EXPECT_EQ(t.sent[1].url, "http://svc.test/v1/moved/");
  EXPECT_EQ(t.sent[1].headers, (Headers{{"Referer", "http://svc.test/v1/s/update/x/"}}));
}

TEST(Do, TurnsAPostOrPutRedirectIntoAGetWithoutBody) {
  for (const char* method : {"POST", "PUT"}) {
    ScriptedTransport t;
    t.answer(303, {{"Location", "https://other.test/done"}});
    t.answer(200);
    ASSERT_FALSE(Do(t, call(method, "https://svc.test/v1/s/update/", "{\"a\":1}")).err);
    ASSERT_EQ(t.sent.size(), 2u);
    EXPECT_EQ(t.sent[1].method, "GET");
    EXPECT_FALSE(t.sent[1].body.has_value());
    EXPECT_EQ(t.sent[1].headers, (Headers{{"Referer", "https://svc.test/v1/s/update/"}}));
  }
}

TEST(Do, HandsUnfollowedRedirectsToTheCaller) {
  ScriptedTransport t;
  t.answer(301, {{"Location", "/elsewhere"}});
  auto got = Do(t, call("DELETE", "http://svc.test/v1/s/update/x/"));
  ASSERT_FALSE(got.err);
  EXPECT_EQ(got.value.statusCode, 301);
  EXPECT_EQ(t.sent.size(), 1u);

  ScriptedTransport noLocation;
  noLocation.answer(302);
  EXPECT_EQ(Do(noLocation, call("GET", "http://svc.test/")).value.statusCode, 302);
}

TEST(Do, IgnoresAnUnreadableBodyOfAFollowedRedirect) {
  ScriptedTransport t;
  Response cut;
  cut.statusCode = 302;
  cut.headers = {{"Location", "/next"}};
  cut.bodyError = "transfer closed";
  t.answers.push_back({cut, std::nullopt});
  t.answer(200, {}, "ok");
  auto got = Do(t, call("GET", "http://svc.test/first"));
  ASSERT_FALSE(got.err);
  EXPECT_EQ(got.value.body, "ok");
  EXPECT_FALSE(got.value.bodyError);
}

TEST(Do, NeverSendsTheRefererFromHttpsToHttp) {
  ScriptedTransport t;
  t.answer(307, {{"Location", "http://plain.test/x"}});
  t.answer(200);
  ASSERT_FALSE(Do(t, call("GET", "https://svc.test/a")).err);
  EXPECT_TRUE(t.sent[1].headers.empty());
}

// At most 10 requests: the redirect answer to the 10th fails the call, naming the
// Location exactly as the service wrote it and the caller's own method.
TEST(Do, StopsAtTheTenthRedirectAnswer) {
  struct Case {
    const char* method;
    int redirects;
    const char* err;  // nullptr: the call succeeds
  };
  const Case cases[] = {
      {"GET", 9, nullptr},
      {"GET", 10, "Get \"./again?n=1\": stopped after 10 redirects"},
      {"GET", 11, "Get \"./again?n=1\": stopped after 10 redirects"},
      {"PUT", 9, nullptr},
      {"PUT", 10, "Put \"./again?n=1\": stopped after 10 redirects"},
  };
  for (const Case& c : cases) {
    ScriptedTransport t;
    for (int i = 0; i < c.redirects; ++i) t.answer(302, {{"Location", "./again?n=1"}});
    t.answer(200);
    auto got = Do(t, call(c.method, "http://svc.test/v1/start"));
    if (c.err == nullptr) {
      ASSERT_FALSE(got.err) << c.method << " " << c.redirects << ": " << *got.err;
      EXPECT_EQ(t.sent.size(), static_cast<std::size_t>(c.redirects + 1));
    } else {
      ASSERT_TRUE(got.err) << c.method << " " << c.redirects;
      EXPECT_EQ(*got.err, c.err);
      EXPECT_EQ(t.sent.size(), 10u);
      EXPECT_EQ(t.sent.back().url, "http://svc.test/v1/again?n=1");
    }
  }
}

// A PUT whose redirect was followed as a GET still fails as a "Put", at the URL where
// the failure happened.
TEST(Do, NamesTheCallersMethodInErrorsAfterARedirect) {
  struct Case {
    const char* location;
    bool secondExchangeFails;
    const char* err;  // the error's beginning
  };
  const Case cases[] = {
      {"http://other.test/next", true, "Put \"http://other.test/next\": connection reset"},
      {"file:///etc/passwd", false, "Put \"file:///etc/passwd\": unsupported protocol scheme \"file\""},
      {"/%zz", false, "Put \"http://svc.test/v1/s/update/x/action/pause/\": failed to parse Location header \"/%zz\": "},
  };
  for (const Case& c : cases) {
    ScriptedTransport t;
    t.answer(302, {{"Location", c.location}});
    if (c.secondExchangeFails) {
      t.answers.push_back(util::Result<Response>::failure("connection reset"));
    } else {
      t.answer(200);
    }
    auto got = Do(t, call("PUT", "http://svc.test/v1/s/update/x/action/pause/"));
    ASSERT_TRUE(got.err) << c.location;
    EXPECT_EQ(got.err->rfind(c.err, 0), 0u) << *got.err;
  }
}

TEST(Do, RefusesSchemesOtherThanHttpAndHttpsBeforeSendingAnything) {
  struct Case {
    const char* url;
    const char* error;
  };
  const Case cases[] = {
      {"file:///etc/passwd", "Get \"file:///etc/passwd\": unsupported protocol scheme \"file\""},
      {"ftp://svc.test/v1/info/", "Get \"ftp://svc.test/v1/info/\": unsupported protocol scheme \"ftp\""},
      {"svc.test/v1/info/", "Get \"svc.test/v1/info/\": unsupported protocol scheme \"\""},
      {"http:/v1/info/", "Get \"http:/v1/info/\": no Host in request URL"},
  };
  for (const Case& c : cases) {
    ScriptedTransport t;
    auto got = Do(t, call("GET", c.url));
    ASSERT_TRUE(got.err) << c.url;
    EXPECT_EQ(*got.err, c.error);
    EXPECT_TRUE(t.sent.empty()) << c.url;
  }
}

TEST(Do, RefusesARedirectToAnotherScheme) {
  for (const char* location : {"file:///etc/passwd", "ftp://svc.test/x", "gopher://svc.test/"}) {
    ScriptedTransport t;
    t.answer(302, {{"Location", location}});
    auto got = Do(t, call("GET", "http://svc.test/v1/info/"));
    ASSERT_TRUE(got.err) << location;
    EXPECT_NE(got.err->find("unsupported protocol scheme"), std::string::npos) << *got.err;
    EXPECT_EQ(t.sent.size(), 1u);
  }
}

TEST(Do, RefusesHeaderValuesWithLineBreaks) {
  ScriptedTransport t;
  Request r = call("GET", "http://svc.test/");
  r.headers[1].second = "bearer t\r\nX-Injected: 1";
  auto got = Do(t, r);
  ASSERT_TRUE(got.err);
  EXPECT_EQ(*got.err, "Get \"http://svc.test/\": invalid header field value for \"Authorization\"");
  EXPECT_TRUE(t.sent.empty());
}

TEST(Do, NamesMethodAndUrlInTransportErrors) {
  ScriptedTransport t;
  t.answers.push_back(util::Result<Response>::failure("Couldn't connect to server"));
  auto got = Do(t, call("DELETE", "http://127.0.0.1:1/v1/s/update/x/?force=true"));
  ASSERT_TRUE(got.err);
  EXPECT_EQ(*got.err, "Delete \"http://127.0.0.1:1/v1/s/update/x/?force=true\": Couldn't connect to server");
}

// Every URL an error quotes shows a password as "***"; what is sent keeps it.
TEST(Do, ShowsNoPasswordInTheUrlsOfItsErrors) {
  struct Case {
    const char* what;
    const char* url;
    std::vector<const char*> locations;  // one redirect answer each, then a refused exchange
    const char* err;
  };
  const Case cases[] = {
      {"a refused exchange", "http://alice:pw@svc.test/v1/x", {}, "Get \"http://alice:***@svc.test/v1/x\": refused"},
      {"a followed relative Location keeps the caller's password", "http://alice:pw@svc.test/v1/x", {"/v1/y"},
       "Get \"http://alice:***@svc.test/v1/y\": refused"},
      {"a Location with a password of its own", "http://svc.test/v1/x", {"http://bob:pw@other.test/z"},
       "Get \"http://bob:***@other.test/z\": refused"},
      {"a Location that does not parse", "http://alice:pw@svc.test/v1/x", {"http://bob:pw@h%zz/"},
       "Get \"http://alice:***@svc.test/v1/x\": failed to parse Location header \"http://bob:***@h%zz/\": "
       "parse http://bob:***@h%zz/: hexadecimal escape in host"},
      {"the tenth redirect names its Location", "http://svc.test/v1/x",
       std::vector<const char*>(10, "http://bob:pw@svc.test/again"),
       "Get \"http://bob:***@svc.test/again\": stopped after 10 redirects"},
      {"a URL that does not parse", "http://alice:pw@svc.test/%zz", {},
       "Get \"http://alice:***@svc.test/%zz\": parse http://alice:***@svc.test/%zz: invalid URL escape \"%zz\""},
      {"a scheme that is refused", "ftp://alice:pw@svc.test/", {},
       "Get \"ftp://alice:***@svc.test/\": unsupported protocol scheme \"ftp\""},
  };
  for (const Case& c : cases) {
    ScriptedTransport t;
    for (const char* location : c.locations) t.answer(302, {{"Location", location}});
    t.answers.push_back(util::Result<Response>::failure("refused"));
    auto got = Do(t, call("GET", c.url));
    ASSERT_TRUE(got.err) << c.what;
    EXPECT_EQ(*got.err, c.err) << c.what;
    if (!t.sent.empty()) {
      EXPECT_EQ(t.sent[0].url, c.url) << c.what;
    }
  }
}

// The head the exchange writes, for a copy without the body: a PUT with a body shows a
// length of 0.
TEST(Dump, RequestInWireFormWithoutBody) {
  const std::string agent = "User-Agent: " + UserAgent() + "\r\nAccept-Encoding: gzip\r\n";
  struct Case {
    Request request;
    std::string want;
  };
  const Case cases[] = {
      {call("GET", "http://svc.test:8080/v1/s/update/a%2Fb/?x=1"),
       "GET /v1/s/update/a%2Fb/?x=1 HTTP/1.1\r\nHost: svc.test:8080\r\n" + agent +
           "Accept: application/json\r\nAuthorization: bearer t\r\n\r\n"},
      {call("PUT", "https://svc.test/v1/s/update/x/action/step/", "{\"from_phase\":1}"),
       "PUT /v1/s/update/x/action/step/ HTTP/1.1\r\nHost: svc.test\r\n" + agent +
           "Accept: application/json\r\nAuthorization: bearer t\r\nContent-Length: 0\r\n\r\n"},
  };
  for (const Case& c : cases) {
    auto got = DumpRequestOut(c.request);
    ASSERT_FALSE(got.err);
    EXPECT_EQ(got.value, c.want);
  }
  EXPECT_TRUE(DumpRequestOut(call("GET", "http://svc.test/%zz")).err);
  // Never sent, so never dumped: the target of "alice:pw@host" would be the password.
  EXPECT_EQ(DumpRequestOut(call("GET", "alice:pw@svc.test/v1/")).err, "unsupported protocol scheme \"alice\"");
  EXPECT_EQ(DumpRequestOut(call("GET", "http:/v1/")).err, "no Host in request URL");
}

TEST(Dump, ResponseWithStatusLineHeadersAndWholeBody) {
  Response r;
  r.statusCode = 404;
  r.reasonPhrase = "Not Found";
  r.headers = {{"Content-Type", "application/json"}, {"X-Cf-Requestid", "abc"}};
  r.body = "{\"message\":\"100% gone\"}";
  EXPECT_EQ(DumpResponse(r),
            "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nX-Cf-Requestid: abc\r\n\r\n"
            "{\"message\":\"100% gone\"}");
}

}  // namespace
}  // namespace http
