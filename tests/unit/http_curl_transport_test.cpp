// The transport whose connections libcurl makes, against the simulated service on loopback.
#include <gtest/gtest.h>

#include "fake_service_process.h"
#include "http/body_limit.h"
#include "http/client.h"
#include "http/curl_transport.h"
#include "http/dump.h"

namespace http {
namespace {

using testsupport::FakeServiceProcess;
using testing_support::ScopedEnv;

class CurlTransportTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::clearNetworkEnvironment(env_); }

  util::Result<Response> send(const Request& request) {
    auto transport = NewCurlTransport();
    if (transport.err) return util::Result<Response>::failure(*transport.err);
    return Do(*transport.value, request);
  }

  static Request get(const std::string& url) {
    return Request{"GET", url, {{"Accept", "application/json"}, {"Authorization", "bearer tok"}}, std::nullopt};
  }

  static Headers loggedHeaders(const rapidjson::Document& logged) {
    Headers out;
    for (const auto& pair : logged["headers"].GetArray()) {
      out.emplace_back(pair[0].GetString(), pair[1].GetString());
    }
    return out;
  }

  ScopedEnv env_;
};

TEST_F(CurlTransportTest, SendsExactlyTheHeaderBlockThatTheDumpShows) {
  FakeServiceProcess svc({});
  auto transport = NewCurlTransport();
  ASSERT_FALSE(transport.err) << *transport.err;
  const Request requests[] = {
      Request{"GET", svc.url() + "/v1/info/", {{"Accept", "application/json"}, {"Authorization", ""}}, std::nullopt},
      Request{"PUT",
              svc.url() + "/v1/sp/update/x/action/pause/",
              {{"Accept", "application/json"}, {"Authorization", "bearer tok"}, {"Accept-Language", "fr"}},
              std::nullopt},
      Request{"POST",
              svc.url() + "/v1/sp/update/",
              {{"Accept", "application/json"}, {"Authorization", "t"}, {"Content-Type", "application/json"}},
              std::string("{\"label\":\"100% \\u003cok\\u003e\"}")},
  };
  for (const Request& request : requests) {
    auto answer = Do(*transport.value, request);
    ASSERT_FALSE(answer.err) << *answer.err;
    const auto log = svc.requests();
    const auto& logged = log.back();
    Url url = ParseUrl(request.url).value;
    EXPECT_EQ(loggedHeaders(logged), transport.value->wireHeaders(url, request)) << request.method;
    EXPECT_STREQ(logged["method"].GetString(), request.method.c_str());
    EXPECT_STREQ(logged["body"].GetString(), request.body.value_or("").c_str());
  }
}

TEST_F(CurlTransportTest, DeliversStatusReasonCanonicalHeadersAndBody) {
  FakeServiceProcess svc({.rulesJson = R"([{"status": 404, "body": "{\"message\":\"gone\"}",
                                            "headers": [["x-cf-requestid", "r-1"], ["x-cf-requestid", "r-2"]]}])"});
  auto got = send(get(svc.url() + "/v1/sp/update/x/"));
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_EQ(got.value.proto, "HTTP/1.1");
  EXPECT_EQ(got.value.statusCode, 404);
  EXPECT_EQ(got.value.reasonPhrase, "Not Found");
  Headers requestIds;  // sent as "x-cf-requestid", delivered in canonical form
  for (const auto& pair : got.value.headers) {
    if (pair.second.rfind("r-", 0) == 0) requestIds.push_back(pair);
  }
  EXPECT_EQ(requestIds, (Headers{{"X-Cf-Requestid", "r-1"}, {"X-Cf-Requestid", "r-2"}}));
  EXPECT_NE(FindHeader(got.value.headers, "Content-Type"), nullptr);
  EXPECT_EQ(got.value.body, "{\"message\":\"gone\"}");
  EXPECT_FALSE(got.value.bodyError);
}

TEST_F(CurlTransportTest, OffersGzipAndDecodesIt) {
  FakeServiceProcess svc({.rulesJson = R"([{"gzip": true}, {"chunked": true, "gzip": true}])"});
  for (int i = 0; i < 2; ++i) {
    auto got = send(get(svc.url() + "/v1/info/"));
    ASSERT_FALSE(got.err) << *got.err;
    EXPECT_NE(got.value.body.find("\"cloud_backends\""), std::string::npos) << got.value.body;
    EXPECT_EQ(FindHeader(got.value.headers, "Content-Encoding"), nullptr);
    EXPECT_EQ(FindHeader(got.value.headers, "Transfer-Encoding"), nullptr);
    EXPECT_EQ(*FindHeader(loggedHeaders(svc.requests().back()), "Accept-Encoding"), "gzip");
  }
}

// The trailer's fields come after the body: they are not headers.
TEST_F(CurlTransportTest, DeliversNeitherTheTrailerNorItsAnnouncement) {
  FakeServiceProcess svc({.rulesJson = R"([{"trailers": [["X-Trailer", "t"]], "headers": [["X-Before", "b"]]}])"});
  auto got = send(get(svc.url() + "/v1/info/"));
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_NE(got.value.body.find("\"cloud_backends\""), std::string::npos) << got.value.body;
  EXPECT_NE(FindHeader(got.value.headers, "X-Before"), nullptr);
  EXPECT_EQ(FindHeader(got.value.headers, "X-Trailer"), nullptr);
  EXPECT_EQ(FindHeader(got.value.headers, "Trailer"), nullptr);
}

TEST_F(CurlTransportTest, IgnoresProxyVariables) {
  FakeServiceProcess svc({});
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
    env_.set(name, "http://127.0.0.1:1");
  }
  auto got = send(get(svc.url() + "/v1/info/"));
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_EQ(got.value.statusCode, 200);
  EXPECT_EQ(svc.requests().size(), 1u);
}

TEST_F(CurlTransportTest, TrustsTheRootsOfSslCertFileOrSslCertDirOnly) {
  FakeServiceProcess svc({.tls = true});
  const std::string empty = svc.dir() + "/empty";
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
      EXPECT_EQ(got.err->rfind("Get \"" + svc.url() + "/v1/info/\": ", 0), 0u) << *got.err;
      EXPECT_NE(got.err->find("certificate"), std::string::npos) << *got.err;
    }
  }
}

TEST_F(CurlTransportTest, ChecksTheHostNameAgainstTheCertificate) {
  // Signed by the trusted test CA, but for other names than 127.0.0.2.
  FakeServiceProcess svc({.tls = true, .host = "127.0.0.2"});
  env_.set("SSL_CERT_FILE", svc.caFile());
  env_.set("SSL_CERT_DIR", svc.dir() + "/none");
  auto got = send(get(svc.url() + "/v1/info/"));
  ASSERT_TRUE(got.err);
  EXPECT_NE(got.err->find("127.0.0.2"), std::string::npos) << *got.err;
  EXPECT_NE(got.err->find("certificate"), std::string::npos) << *got.err;
  EXPECT_TRUE(svc.requests().empty());
}

TEST_F(CurlTransportTest, ReportsARefusedConnectionWithMethodAndUrl) {
  auto got = send(Request{"DELETE", "http://127.0.0.1:1/v1/sp/update/x/", {}, std::nullopt});
  ASSERT_TRUE(got.err);
  EXPECT_EQ(got.err->rfind("Delete \"http://127.0.0.1:1/v1/sp/update/x/\": ", 0), 0u) << *got.err;
}

TEST_F(CurlTransportTest, ABodyCutShortKeepsTheAnswerAndReportsTheBody) {
  FakeServiceProcess svc({.rulesJson = R"([{"truncate": true}, {"drop": true}])"});
  auto cut = send(get(svc.url() + "/v1/info/"));
  ASSERT_FALSE(cut.err) << *cut.err;
  EXPECT_EQ(cut.value.statusCode, 200);
  ASSERT_TRUE(cut.value.bodyError);

  auto dropped = send(get(svc.url() + "/v1/info/"));
  ASSERT_TRUE(dropped.err);
}

// The body limit counts the body as delivered (inflated), and the room made for it stays
// within the limit too.
TEST_F(CurlTransportTest, HoldsABodyOfExactlyTheLimitAndRefusesOneByteMore) {
  const std::string limit = std::to_string(kMaxBodyBytes);
  const std::string more = std::to_string(kMaxBodyBytes + 1);
  FakeServiceProcess svc({.rulesJson = "[{\"stream_bytes\": " + limit + "}, {\"stream_bytes\": " + limit +
                                       ", \"gzip\": true}, {\"stream_bytes\": " + more + ", \"chunked\": true}, " +
                                       "{\"stream_bytes\": " + more + ", \"gzip\": true}]"});
  const struct {
    const char* what;
    bool refused;
  } cases[] = {{"exactly the limit", false}, {"exactly the limit inflated", false},
               {"one byte more in chunks", true}, {"one byte more inflated", true}};
  for (const auto& c : cases) {
    auto got = send(get(svc.url() + "/v1/info/"));
    ASSERT_FALSE(got.err) << c.what << ": " << *got.err;
    EXPECT_EQ(got.value.statusCode, 200) << c.what;
    EXPECT_LE(got.value.body.capacity(), kMaxBodyBytes) << c.what;
    if (c.refused) {
      EXPECT_EQ(got.value.bodyError, "response body larger than 128 MiB") << c.what;
    } else {
      EXPECT_FALSE(got.value.bodyError) << c.what << ": " << *got.value.bodyError;
      EXPECT_EQ(got.value.body.size(), kMaxBodyBytes) << c.what;
    }
  }
}

}  // namespace
}  // namespace http
