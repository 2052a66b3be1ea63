// HTTP spoken directly, and the choice of transport by scheme, against the simulated
// service on loopback.
#include <gtest/gtest.h>

#include "fake_service_process.h"
#include "http/client.h"
#include "http/plain_transport.h"
#include "http/service_transport.h"

namespace http {
namespace {

using testsupport::FakeServiceProcess;
using testing_support::ScopedEnv;

// Fixture for the plain transport tests. SetUp hands env_ to clearNetworkEnvironment before each
// test, and the redirect test later sets certificate variables on the same env_.
class PlainTransportTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::clearNetworkEnvironment(env_); }

  // Builds a new plain transport for each call, so each send in a test uses its own transport
  // object.
  static util::Result<Response> send(const Request& request) {
    auto transport = NewPlainTransport();
    return Do(*transport, request);
  }

  // Every GET from this helper carries the same Accept and Authorization pair and no body.
  static Request get(const std::string& url) {
    return Request{"GET", url, {{"Accept", "application/json"}, {"Authorization", "bearer tok"}}, std::nullopt};
  }

  // The service logs headers as an array of [name, value] pairs. Copying them in order means the
  // comparison also checks order and duplicates, not just presence.
  static Headers loggedHeaders(const rapidjson::Document& logged) {
    Headers out;
    for (const auto& pair : logged["headers"].GetArray()) out.emplace_back(pair[0].GetString(), pair[1].GetString());
    return out;
  }

  ScopedEnv env_;
};

TEST_F(PlainTransportTest, SendsExactlyTheHeaderBlockAndBodyThatTheDumpShows) {
  FakeServiceProcess svc({});
  auto transport = NewPlainTransport();
  // The three requests cover an empty Authorization value, a bodiless PUT with an extra header,
  // and a POST whose JSON body holds '%' and escaped angle brackets that must arrive byte for
  // byte.
  const Request requests[] = {
      Request{"GET", svc.url() + "/v1/info/", {{"Accept", "application/json"}, {"Authorization", ""}}, std::nullopt},
      Request{"PUT", svc.url() + "/v1/sp/update/x/action/pause/",
              {{"Accept", "application/json"}, {"Authorization", "bearer tok"}, {"Accept-Language", "fr"}}, std::nullopt},
      Request{"POST", svc.url() + "/v1/sp/update/",
              {{"Accept", "application/json"}, {"Authorization", "t"}, {"Content-Type", "application/json"}},
              std::string("{\"label\":\"100% \\u003cok\\u003e\"}")},
  };
  for (const Request& request : requests) {
    auto answer = Do(*transport, request);
    ASSERT_FALSE(answer.err) << *answer.err;
    // Only the log's last entry is checked, and it is read right after each send, so it is the
    // request just made.
    const auto log = svc.requests();
    const auto& logged = log.back();
    // The expected block comes from the transport's own wireHeaders for the parsed URL. What the
    // service received is compared with what that method reports, not with a fixed list.
    EXPECT_EQ(loggedHeaders(logged), transport->wireHeaders(ParseUrl(request.url).value, request)) << request.method;
    EXPECT_STREQ(logged["method"].GetString(), request.method.c_str());
    // A request without a body is expected to be logged with an empty body.
    EXPECT_STREQ(logged["body"].GetString(), request.body.value_or("").c_str());
  }
}

TEST_F(PlainTransportTest, OffersGzipAndUndoesItAndTheChunks) {
  // The rules are used one per request, in order: gzip alone, gzip inside chunks, chunks alone.
  // The loop's three requests use them up.
  FakeServiceProcess svc({.rulesJson = R"([{"gzip": true}, {"chunked": true, "gzip": true}, {"chunked": true}])"});
  for (int i = 0; i < 3; ++i) {
    auto got = send(get(svc.url() + "/v1/info/"));
    ASSERT_FALSE(got.err) << *got.err;
    EXPECT_NE(got.value.body.find("\"cloud_backends\""), std::string::npos) << got.value.body;
    // Once gzip and chunking are undone, neither header is left in the response to describe a body
    // that no longer has that form.
    EXPECT_EQ(FindHeader(got.value.headers, "Content-Encoding"), nullptr);
    EXPECT_EQ(FindHeader(got.value.headers, "Transfer-Encoding"), nullptr);
  }
}

TEST_F(PlainTransportTest, ABodyCutShortKeepsTheAnswerAndADroppedConnectionFails) {
  FakeServiceProcess svc({.rulesJson = R"([{"truncate": true}, {"drop": true}])"});
  auto cut = send(get(svc.url() + "/v1/info/"));
  ASSERT_FALSE(cut.err) << *cut.err;
  EXPECT_EQ(cut.value.statusCode, 200);
  // A truncated body still yields a response with its status; the failure is kept in bodyError,
  // not err.
  EXPECT_EQ(cut.value.bodyError, "unexpected EOF");

  auto dropped = send(get(svc.url() + "/v1/info/"));
  ASSERT_TRUE(dropped.err);
  // A connection dropped before any head fails the whole call. The message starts with the method
  // written as "Get" and the quoted URL.
  EXPECT_EQ(*dropped.err, "Get \"" + svc.url() + "/v1/info/\": EOF");
}

TEST_F(PlainTransportTest, ReportsARefusedConnection) {
  // The test expects nothing to listen on port 1 of loopback. The error names the dial address and
  // the refusal.
  auto refused = send(Request{"DELETE", "http://127.0.0.1:1/v1/sp/update/x/", {}, std::nullopt});
  ASSERT_TRUE(refused.err);
  EXPECT_EQ(*refused.err, "Delete \"http://127.0.0.1:1/v1/sp/update/x/\": dial tcp 127.0.0.1:1: connect: connection refused");
}

// Which libraries a run loads is shown on the built binary by the end-to-end tests.
TEST_F(PlainTransportTest, ARedirectFromHttpToHttpsGoesOverTls) {
  FakeServiceProcess secure({.tls = true});
  // The plain service's only rule redirects to the TLS service's /v1/info/. SSL_CERT_FILE points
  // at that service's CA, and SSL_CERT_DIR at a "none" entry under its directory.
  FakeServiceProcess plain({.rulesJson = R"([{"redirect": ")" + secure.url() + R"(/v1/info/"}])"});
  env_.set("SSL_CERT_FILE", secure.caFile());
  env_.set("SSL_CERT_DIR", secure.dir() + "/none");

  // NewServiceTransport picks the transport by scheme, so the https Location must go over TLS.
  auto transport = NewServiceTransport();
  auto got = Do(*transport, get(plain.url() + "/v1/info/"));
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_EQ(got.value.statusCode, 200);
  // Exactly one request reached the TLS service, so the redirect was followed once.
  EXPECT_EQ(secure.requests().size(), 1u);
}

}  // namespace
}  // namespace http
