// The transport of the service calls, as the program makes it (the connection chosen by
// the URL's scheme), against the simulated service on loopback: every case that applies
// to both schemes runs over http and over https, and the cases of TLS alone over https.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fake_service_process.h"
#include "http/body_limit.h"
#include "http/client.h"
#include "http/service_transport.h"
#include "http/wire_headers.h"

namespace http {
namespace {

using testsupport::FakeServiceProcess;
using testing_support::ScopedEnv;

// A bodiless GET with the Accept and bearer Authorization headers that the service calls carry,
// for cases that only need a plain request to reach the service.
Request get(const std::string& url) {
  return Request{"GET", url, {{"Accept", "application/json"}, {"Authorization", "bearer tok"}}, std::nullopt};
}

// Builds a new transport for each call, so exchanges made through this helper share no transport
// object, unlike the header test, which reuses one.
util::Result<Response> send(const Request& request) {
  const std::unique_ptr<Transport> transport = NewServiceTransport();
  return Do(*transport, request);
}

// Turns the service's record of one request into Headers in the order logged, so it compares
// directly with what WireHeaderBlock says the program writes. Each entry of "headers" must be a
// two-string array.
Headers loggedHeaders(const rapidjson::Document& logged) {
  Headers out;
  for (const auto& pair : logged["headers"].GetArray()) out.emplace_back(pair[0].GetString(), pair[1].GetString());
  return out;
}

class ServiceTransportTest : public ::testing::Test {
 protected:
  // Every case begins from the environment that clearNetworkEnvironment leaves in env_, and the
  // variables a case sets go through that same env_.
  void SetUp() override { testsupport::clearNetworkEnvironment(env_); }

  // Trusts `svc`'s test CA, and no other root.
  void trustOnly(const FakeServiceProcess& svc) {
    env_.set("SSL_CERT_FILE", svc.caFile());
    // Setting SSL_CERT_DIR as well keeps the well-known certificate directories from being added,
    // so the CA file named above is the only source of roots.
    env_.set("SSL_CERT_DIR", svc.dir() + "/none");
  }

  ScopedEnv env_;
};

// The cases of both schemes; the parameter is whether the service speaks TLS.
class OverEitherScheme : public ServiceTransportTest, public ::testing::WithParamInterface<bool> {
 protected:
  // False for the http instance and true for the https one, as given by the instantiation below.
  static bool tls() { return GetParam(); }

  // A service of the scheme under test, with the forced answers of `rulesJson`; over
  // https its test CA is the one root trusted.
  std::unique_ptr<FakeServiceProcess> startService(const std::string& rulesJson = "[]") {
    auto svc = std::make_unique<FakeServiceProcess>(FakeServiceProcess::Options{.tls = tls(), .rulesJson = rulesJson});
    // Trust is set before the service is returned, so a case's first request over https already
    // sees only this CA.
    if (tls()) trustOnly(*svc);
    return svc;
  }
};

// The name generator makes each test's name end in /http or /https rather than /0 or /1.
INSTANTIATE_TEST_SUITE_P(Schemes, OverEitherScheme, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& scheme) { return scheme.param ? "https" : "http"; });

TEST_P(OverEitherScheme, SendsExactlyTheHeaderBlockAndBodyThatTheExchangeWrites) {
  const auto svc = startService();
  const std::unique_ptr<Transport> transport = NewServiceTransport();
  const Request requests[] = {
      Request{"GET", svc->url() + "/v1/info/", {{"Accept", "application/json"}, {"Authorization", ""}}, std::nullopt},
      Request{"PUT",
              svc->url() + "/v1/sp/update/x/action/pause/",
              {{"Accept", "application/json"}, {"Authorization", "bearer tok"}, {"Accept-Language", "fr"}},
              std::nullopt},
      Request{"POST", svc->url() + "/v1/sp/update/",
              {{"Accept", "application/json"}, {"Authorization", "t"}, {"Content-Type", "application/json"}},
              std::string("{\"label\":\"100% \\u003cok\\u003e\"}")},
  };
  for (const Request& request : requests) {
    // One transport serves all three requests, so a second request on it must be written as
    // exactly as the first.
    auto answer = Do(*transport, request);
    ASSERT_FALSE(answer.err) << request.method << ": " << *answer.err;
    const auto log = svc->requests();
    ASSERT_FALSE(log.empty()) << request.method;
    const auto& logged = log.back();
    // The expected block is built from the same URL and request, so any header the transport adds,
    // drops, reorders or recases shows up as a mismatch.
    EXPECT_EQ(loggedHeaders(logged), WireHeaderBlock(ParseUrl(request.url).value, request)) << request.method;
    EXPECT_STREQ(logged["method"].GetString(), request.method.c_str());
    // A request without a body must reach the service with an empty body.
    EXPECT_STREQ(logged["body"].GetString(), request.body.value_or("").c_str());
  }
}

TEST_P(OverEitherScheme, DeliversStatusReasonCanonicalHeadersAndBody) {
  // The rule repeats one header name in lower case, to check that both values arrive, in order,
  // under the canonical name.
  const auto svc = startService(R"([{"status": 404, "body": "{\"message\":\"gone\"}",
                                     "headers": [["x-cf-requestid", "r-1"], ["x-cf-requestid", "r-2"]]}])");
  auto got = send(get(svc->url() + "/v1/sp/update/x/"));
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_EQ(got.value.proto, "HTTP/1.1");
  EXPECT_EQ(got.value.statusCode, 404);
  EXPECT_EQ(got.value.reasonPhrase, "Not Found");
  Headers requestIds;  // sent as "x-cf-requestid", delivered in canonical form
  for (const auto& pair : got.value.headers) {
    // Other headers arrive as well, so only the values beginning with "r-" are kept; rfind from
    // position 0 is a prefix test.
    if (pair.second.rfind("r-", 0) == 0) requestIds.push_back(pair);
  }
  EXPECT_EQ(requestIds, (Headers{{"X-Cf-Requestid", "r-1"}, {"X-Cf-Requestid", "r-2"}}));
  EXPECT_NE(FindHeader(got.value.headers, "Content-Type"), nullptr);
  EXPECT_EQ(got.value.body, "{\"message\":\"gone\"}");
  // An empty bodyError means the body was read to its end.
  EXPECT_FALSE(got.value.bodyError);
}

TEST_P(OverEitherScheme, OffersGzipAndUndoesItAndTheChunks) {
  // The three rules pair with the loop's three labels in order, one rule for each request.
  const auto svc = startService(R"([{"gzip": true}, {"chunked": true, "gzip": true}, {"chunked": true}])");
  for (const char* framing : {"gzip", "gzip in chunks", "chunks"}) {
    auto got = send(get(svc->url() + "/v1/info/"));
    ASSERT_FALSE(got.err) << framing << ": " << *got.err;
    EXPECT_NE(got.value.body.find("\"cloud_backends\""), std::string::npos) << framing << ": " << got.value.body;
    // Once the gzip and chunk framing are undone, the headers announcing them are not passed on
    // either.
    EXPECT_EQ(FindHeader(got.value.headers, "Content-Encoding"), nullptr) << framing;
    EXPECT_EQ(FindHeader(got.value.headers, "Transfer-Encoding"), nullptr) << framing;
    // Each request offers gzip, whether or not its answer uses it.
    EXPECT_EQ(*FindHeader(loggedHeaders(svc->requests().back()), "Accept-Encoding"), "gzip") << framing;
  }
}

// The trailer's fields come after the body: they are not headers.
TEST_P(OverEitherScheme, DeliversNeitherTheTrailerNorItsAnnouncement) {
  const auto svc = startService(R"([{"trailers": [["X-Trailer", "t"]], "headers": [["X-Before", "b"]]}])");
  auto got = send(get(svc->url() + "/v1/info/"));
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_NE(got.value.body.find("\"cloud_backends\""), std::string::npos) << got.value.body;
  EXPECT_NE(FindHeader(got.value.headers, "X-Before"), nullptr);
  EXPECT_EQ(FindHeader(got.value.headers, "X-Trailer"), nullptr);
  EXPECT_EQ(FindHeader(got.value.headers, "Trailer"), nullptr);
}

TEST_P(OverEitherScheme, ABodyCutShortKeepsTheAnswerAndADroppedConnectionFails) {
  // The first rule cuts the body short after the headers; the second drops the connection before
  // any answer.
  const auto svc = startService(R"([{"truncate": true}, {"drop": true}])");
  auto cut = send(get(svc->url() + "/v1/info/"));
  ASSERT_FALSE(cut.err) << *cut.err;
  EXPECT_EQ(cut.value.statusCode, 200);
  // A cut body is not a failed call: the status stays and the fault is kept in bodyError.
  EXPECT_EQ(cut.value.bodyError, "unexpected EOF");

  auto dropped = send(get(svc->url() + "/v1/info/"));
  ASSERT_TRUE(dropped.err);
  // A connection dropped before an answer fails the call, naming the method, the quoted URL and
  // EOF.
  EXPECT_EQ(*dropped.err, "Get \"" + svc->url() + "/v1/info/\": EOF");
}

TEST_P(OverEitherScheme, ReportsARefusedConnectionWithMethodAndUrl) {
  // Nothing is expected to listen on port 1 of loopback, so the connection is refused at once.
  const std::string url = std::string(tls() ? "https" : "http") + "://127.0.0.1:1/v1/sp/update/x/";
  auto refused = send(Request{"DELETE", url, {}, std::nullopt});
  ASSERT_TRUE(refused.err);
  if (tls()) {
    // libcurl's own text, which names the time it tried for.
    EXPECT_EQ(refused.err->rfind("Delete \"" + url + "\": Failed to connect to 127.0.0.1 port 1 ", 0), 0u)
        << *refused.err;
    EXPECT_TRUE(refused.err->ends_with(": Couldn't connect to server")) << *refused.err;
  } else {
    EXPECT_EQ(*refused.err, "Delete \"" + url + "\": dial tcp 127.0.0.1:1: connect: connection refused");
  }
}

TEST_P(OverEitherScheme, IgnoresProxyVariables) {
  const auto svc = startService();
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
    // Every proxy variable points at the refused port, so a proxied request could not succeed; a
    // 200 and exactly one request logged by the service show it went direct.
    env_.set(name, "http://127.0.0.1:1");
  }
  auto got = send(get(svc->url() + "/v1/info/"));
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_EQ(got.value.statusCode, 200);
  EXPECT_EQ(svc->requests().size(), 1u);
}

// The body limit counts the body as delivered (inflated), and the room made for it stays
// within the limit too.
TEST_P(OverEitherScheme, HoldsABodyOfExactlyTheLimitAndRefusesOneByteMore) {
  const std::string limit = std::to_string(kMaxBodyBytes);
  const std::string more = std::to_string(kMaxBodyBytes + 1);
  // Four rules, in the order of the cases below: the limit plain, the limit gzipped, one byte more
  // in chunks, and one byte more gzipped.
  const auto svc = startService("[{\"stream_bytes\": " + limit + "}, {\"stream_bytes\": " + limit +
                                ", \"gzip\": true}, {\"stream_bytes\": " + more + ", \"chunked\": true}, " +
                                "{\"stream_bytes\": " + more + ", \"gzip\": true}]");
  const struct {
    const char* what;
    bool refused;
  } cases[] = {{"exactly the limit", false}, {"exactly the limit inflated", false},
               {"one byte more in chunks", true}, {"one byte more inflated", true}};
  for (const auto& c : cases) {
    auto got = send(get(svc->url() + "/v1/info/"));
    ASSERT_FALSE(got.err) << c.what << ": " << *got.err;
    EXPECT_EQ(got.value.statusCode, 200) << c.what;
    // Checked for refused bodies too: the buffer never grows past the limit, even when more bytes
    // arrive.
    EXPECT_LE(got.value.body.capacity(), kMaxBodyBytes) << c.what;
    if (c.refused) {
      // An oversized body still leaves the status and no call error; only bodyError reports the
      // refusal.
      EXPECT_EQ(got.value.bodyError, "response body larger than 128 MiB") << c.what;
    } else {
      EXPECT_FALSE(got.value.bodyError) << c.what << ": " << *got.value.bodyError;
      EXPECT_EQ(got.value.body.size(), kMaxBodyBytes) << c.what;
    }
  }
}

// Which libraries a run loads is shown on the built binary by the end-to-end tests.
TEST_F(ServiceTransportTest, ARedirectFromHttpToHttpsGoesOverTls) {
  FakeServiceProcess secure({.tls = true});
  // The plain service's one rule redirects to the secure service's /v1/info/, so following it
  // means switching to https.
  FakeServiceProcess plain({.rulesJson = R"([{"redirect": ")" + secure.url() + R"(/v1/info/"}])"});
  trustOnly(secure);

  auto got = send(get(plain.url() + "/v1/info/"));
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_EQ(got.value.statusCode, 200);
  EXPECT_EQ(plain.requests().size(), 1u);
  // One request logged by each service shows the redirect was followed once, over TLS.
  EXPECT_EQ(secure.requests().size(), 1u);
}

TEST_F(ServiceTransportTest, TrustsTheRootsOfSslCertFileOrSslCertDirOnly) {
  FakeServiceProcess svc({.tls = true});
  const std::string empty = svc.dir() + "/empty";
  // A real but empty directory, so each case can name an SSL_CERT_DIR that supplies no roots.
  std::filesystem::create_directory(empty);
  struct Case {
    const char* what;
    std::string certFile;
    std::string certDir;
    bool trusted;
  };
  const Case cases[] = {
      {"the test CA as SSL_CERT_FILE", svc.caFile(), empty, true},
      {"the test CA inside SSL_CERT_DIR", svc.dir() + "/missing.pem", empty + ":" + svc.caDir(), true},
      {"the system's roots only", "/etc/ssl/certs/ca-certificates.crt", empty, false},
      {"no roots at all", svc.dir() + "/missing.pem", empty, false},
  };
  for (const Case& c : cases) {
    env_.set("SSL_CERT_FILE", c.certFile);
    env_.set("SSL_CERT_DIR", c.certDir);
    auto got = send(get(svc.url() + "/v1/info/"));
    if (c.trusted) {
      ASSERT_FALSE(got.err) << c.what << ": " << *got.err;
      EXPECT_EQ(got.value.statusCode, 200) << c.what;
    } else {
      ASSERT_TRUE(got.err) << c.what;
      // A refused certificate is reported with the method and quoted URL first, like other
      // failures of the call.
      EXPECT_EQ(got.err->rfind("Get \"" + svc.url() + "/v1/info/\": ", 0), 0u) << *got.err;
      EXPECT_NE(got.err->find("certificate"), std::string::npos) << *got.err;
    }
  }
}

TEST_F(ServiceTransportTest, ChecksTheHostNameAgainstTheCertificate) {
  // Signed by the trusted test CA, but for other names than 127.0.0.2.
  FakeServiceProcess svc({.tls = true, .host = "127.0.0.2"});
  trustOnly(svc);
  auto got = send(get(svc.url() + "/v1/info/"));
  ASSERT_TRUE(got.err);
  EXPECT_NE(got.err->find("127.0.0.2"), std::string::npos) << *got.err;
  EXPECT_NE(got.err->find("certificate"), std::string::npos) << *got.err;
  // No request logged: the handshake failed before any request was sent.
  EXPECT_TRUE(svc.requests().empty());
}

}  // namespace
}  // namespace http
