// The service client with the real libcurl transport against the simulated service.
#include <gtest/gtest.h>

#include "cmd/multi_cmd.h"
#include "fake_service_process.h"
#include "host/terminal.h"
#include "host/trace.h"
#include "http/headers.h"
#include "model/records.h"
#include "util/output.h"

namespace quillmar {
namespace {

using testsupport::FakeServiceProcess;

class ServiceClientLiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::clearNetworkEnvironment(env_);
    util::CaptureStandardStreamsForTesting(&out_, &err_);
    terminal::SetColorsEnabledForTesting(false);
    trace::NewLogger("true");
    cmd_.serviceEndpoint = &endpoint_;
    cmd_.spaceGuid = &space_;
    cmd_.accessToken = "bearer live-secret";
    cmd_.locale = "en_US";
  }
  void TearDown() override {
    trace::ResetForTesting();
    util::CaptureStandardStreamsForTesting(nullptr, nullptr);
  }

  void use(const FakeServiceProcess& svc) { endpoint_ = svc.url(); }

  static std::string header(const rapidjson::Value& logged, const std::string& name) {
    for (const auto& pair : logged["headers"].GetArray()) {
      if (http::CanonicalHeaderKey(pair[0].GetString()) == name) return pair[1].GetString();
    }
    return "<absent>";
  }

  testing_support::ScopedEnv env_;
  std::string endpoint_;
  std::string space_ = "space-guid-1";
  MultiCmd cmd_;
  std::string out_, err_;
};

TEST_F(ServiceClientLiveTest, CreatesAndFindsADeploymentByALabelWithSlashAndBlank) {
  FakeServiceProcess svc({});
  use(svc);
  const std::string body =
      R"({"phases":[{"desired_duration":300,"id":1},{"desired_duration":900,"id":2},{"desired_duration":300,"id":3}],)"
      R"("description":"","label":"web 1/2","group_A":"blue","group_B":"green","algorithm":"rb","autotransition":false})";
  RequestOutcome created = cmd_.doRequest(kPOST, "/update/", nullptr, &body);
  ASSERT_FALSE(created.err) << *created.err;
  EXPECT_EQ(created.answer->statusCode, 201);
  EXPECT_EQ(created.answer->reasonPhrase, "Created");

  auto found = cmd_.getDeploymentByLabelOrId("web 1/2");
  ASSERT_FALSE(found.err) << *found.err;
  EXPECT_EQ(found.value.Label, "web 1/2");
  EXPECT_EQ(found.value.GroupB.Label, "green");

  const auto log = svc.requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_STREQ(log[0]["body"].GetString(), body.c_str());
  EXPECT_EQ(header(log[0], "Content-Type"), "application/json");
  EXPECT_STREQ(log[1]["raw_path"].GetString(), "/v1/space-guid-1/update/web%201%2F2/");
  EXPECT_EQ(header(log[1], "Authorization"), "bearer live-secret");
  EXPECT_EQ(header(log[1], "Accept"), "application/json");
  EXPECT_EQ(header(log[1], "Accept-Language"), "en");
  EXPECT_EQ(header(log[1], "Content-Type"), "<absent>");
  EXPECT_EQ(out_.find("live-secret"), std::string::npos);
}

TEST_F(ServiceClientLiveTest, FollowsAGetRedirectWithoutTheToken) {
  FakeServiceProcess svc({.rulesJson = R"([{"method": "GET", "path": "/v1/info/", "redirect": "/v1/info/?moved=1"}])"});
  use(svc);
  space_.clear();
  RequestOutcome got = cmd_.doRequest(kGET, "/info/", nullptr, nullptr);
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_EQ(got.answer->statusCode, 200);
  const auto log = svc.requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(header(log[0], "Authorization"), "bearer live-secret");
  EXPECT_STREQ(log[1]["raw_path"].GetString(), "/v1/info/?moved=1");
  for (const char* name : {"Authorization", "Accept", "Accept-Language"}) {
    EXPECT_EQ(header(log[1], name), "<absent>") << name;
  }
  EXPECT_EQ(header(log[1], "Referer"), svc.url() + "/v1/info/");
}

TEST_F(ServiceClientLiveTest, DoesNotFollowADeleteRedirect) {
  FakeServiceProcess svc({.rulesJson = R"([{"method": "DELETE", "status": 301, "redirect": "/v1/elsewhere/"}])"});
  use(svc);
  RequestOutcome got = cmd_.doRequest(kDELETE, "/update/x/?force=true", nullptr, nullptr);
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_EQ(got.answer->statusCode, 301);
  const auto log = svc.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_STREQ(log[0]["raw_path"].GetString(), "/v1/space-guid-1/update/x/?force=true");
}

TEST_F(ServiceClientLiveTest, RefusesARedirectToAFile) {
  FakeServiceProcess svc({.rulesJson = R"([{"redirect": "file:///etc/passwd"}])"});
  use(svc);
  RequestOutcome got = cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr);
  ASSERT_TRUE(got.err);
  EXPECT_EQ(*got.err, "Get \"file:///etc/passwd\": unsupported protocol scheme \"file\"");
  EXPECT_EQ(out_.find("root:"), std::string::npos);
}

TEST_F(ServiceClientLiveTest, ShowsAnHtmlErrorWithTheMeaningfulHeaders) {
  FakeServiceProcess svc({.rulesJson = R"([{"status": 500, "body": "<html>down</html>",
      "headers": [["X-Cf-Requestid", "r-9"], ["X-Backside-Transport", "FAIL FAIL"]]}])"});
  use(svc);
  RequestOutcome got = cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr);
  ASSERT_TRUE(got.err);
  // Content-Type, Date, Connection and X-Cf-Requestid are left out; Server and
  // Content-Length are not on the list.
  EXPECT_EQ(*got.err, "Unexpected response using service endpoint (" + svc.url() +
                          "), error code = 500, message = <html>down</html> (headers = Server: "
                          "FakeDeploymentService/1.0; X-Backside-Transport: FAIL FAIL; Content-Length: 17)");
}

TEST_F(ServiceClientLiveTest, ReadsAGzipAnswer) {
  FakeServiceProcess svc({.rulesJson = R"([{"gzip": true}])"});
  use(svc);
  auto found = cmd_.getDeploySummaries();
  ASSERT_FALSE(found.err) << *found.err;
  EXPECT_TRUE(found.value.empty());
  EXPECT_NE(out_.find("HTTP/1.1 200 OK\r\n"), std::string::npos);
  EXPECT_NE(out_.find("\r\n\r\n{}\n\n"), std::string::npos);  // the decoded body in the dump
}

TEST_F(ServiceClientLiveTest, AFileEndpointIsRefusedWithoutTouchingTheFile) {
  endpoint_ = "file:///etc";
  RequestOutcome got = cmd_.doRequest(kGET, "/info/", nullptr, nullptr);
  ASSERT_TRUE(got.err);
  EXPECT_EQ(*got.err, "Get \"file:///etc/v1/space-guid-1/info/\": unsupported protocol scheme \"file\"");
}

TEST_F(ServiceClientLiveTest, ARefusedConnectionTracesNoResponse) {
  endpoint_ = "http://127.0.0.1:1";
  RequestOutcome got = cmd_.doRequest(kGET, "/update/", nullptr, nullptr);
  ASSERT_TRUE(got.err);
  EXPECT_EQ(got.err->rfind("Get \"http://127.0.0.1:1/v1/space-guid-1/update/\": ", 0), 0u) << *got.err;
  EXPECT_NE(out_.find("curl -s -L -X GET"), std::string::npos);
  EXPECT_NE(out_.find("REQUEST: ["), std::string::npos);
  EXPECT_NE(out_.find("GET /v1/space-guid-1/update/ HTTP/1.1\r\nHost: 127.0.0.1:1\r\n"), std::string::npos);
  EXPECT_EQ(out_.find("RESPONSE"), std::string::npos);
}

}  // namespace
}  // namespace quillmar
