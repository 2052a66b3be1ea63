#include <gtest/gtest.h>

#include <regex>

#include "cmd/multi_cmd.h"
#include "cmd/service_client.h"
#include "cmd/service_trace.h"
#include "host/terminal.h"
#include "host/trace.h"
#include "http/wire_headers.h"
#include "model/records.h"
#include "scripted_transport.h"
#include "util/output.h"
#include "util/process.h"
#include "util/token_hiding.h"

namespace quillmar {
namespace {

using testsupport::ScriptedTransport;

struct ProcessExit {
  int status;
};

TEST(BuildServiceUrl, JoinsWithNothingAddedOrRemoved) {
  struct Case {
    const char* endpoint;
    const char* guid;
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"https://svc.test", "", "/info/", "https://svc.test/v1/info/"},
      {"https://svc.test", "g-1", "/update/web-1/", "https://svc.test/v1/g-1/update/web-1/"},
      {"https://svc.test/", "g-1", "/update/", "https://svc.test//v1/g-1/update/"},
      {"http://127.0.0.1:8080/base", "g", "/update/x/?force=true", "http://127.0.0.1:8080/base/v1/g/update/x/?force=true"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildServiceUrl(c.endpoint, c.guid, c.path), c.want);
}

TEST(EscapePathSegment, KeepsOnlyUnreservedBytesAndNeverADotSegment) {
  const std::pair<const char*, const char*> cases[] = {
      {"web-1", "web-1"},
      {"a.b_c~D9", "a.b_c~D9"},
      {"a/b c", "a%2Fb%20c"},
      {"?#%&+=", "%3F%23%25%26%2B%3D"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"....", "%2E%2E%2E%2E"},
      {"..a", "..a"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(EscapePathSegment(in), want) << in;
}

TEST(ServiceRequestHeaders, SetsTheFourHeadersInOrder) {
  using H = http::Headers;
  EXPECT_EQ(ServiceRequestHeaders("bearer t", "en_US", false),
            (H{{"Accept", "application/json"}, {"Authorization", "bearer t"}, {"Accept-Language", "en"}}));
  EXPECT_EQ(ServiceRequestHeaders("", "fr", true), (H{{"Accept", "application/json"},
                                                      {"Authorization", ""},
                                                      {"Accept-Language", "fr"},
                                                      {"Content-Type", "application/json"}}));
  EXPECT_EQ(ServiceRequestHeaders("t", "", false), (H{{"Accept", "application/json"}, {"Authorization", "t"}}));
}

TEST(RenderMeaningfulHeaders, LeavesOutTheBlacklistWhateverTheCase) {
  const http::Headers headers = {{"content-type", "text/html"},
                                 {"Date", "Mon"},
                                 {"Server", "edge"},
                                 {"X-Client-IP", "10.0.0.1"},
                                 {"x-global-transaction-id", "g"},
                                 {"X-CF-RequestID", "r"},
                                 {"Connection", "close"},
                                 {"X-Backside-Transport", "FAIL FAIL"},
                                 {"server", "second"}};
  EXPECT_EQ(renderMeaningfulHeaders(headers), "Server: edge, second; X-Backside-Transport: FAIL FAIL");
  EXPECT_EQ(renderMeaningfulHeaders({{"Date", "x"}, {"Content-Type", "y"}}), "");
}

TEST(ServiceTrace, HidesTheTokenInACopyOnly) {
  const http::Request req{"PUT",
                          "https://svc.test/v1/g/update/a%2Fb/action/step/",
                          {{"Accept", "application/json"}, {"authorization", "bearer secret"}, {"Content-Type", "application/json"}},
                          std::string("{\"from_phase\":1,\"x\":\"100%\"}")};
  const http::Request copy = sanitize(req);
  EXPECT_EQ(req.headers[1].second, "bearer secret");
  EXPECT_EQ(copy.headers[1].second, "[PRIVATE DATA HIDDEN]");
  EXPECT_FALSE(copy.body.has_value());
  EXPECT_EQ(copy.url, req.url);
  EXPECT_EQ(CurlCommandLine(req),
            "curl -s -L -X PUT -H 'Accept: application/json' -H 'Authorization: [PRIVATE DATA HIDDEN]' "
            "-H 'Content-Type: application/json' --data '{\"from_phase\":1,\"x\":\"100%\"}' "
            "https://svc.test/v1/g/update/a%2Fb/action/step/");
  const http::Request get{"GET", "http://h/v1/info/", {{"Accept", "application/json"}, {"Authorization", ""}}, {}};
  EXPECT_EQ(CurlCommandLine(get),
            "curl -s -L -X GET -H 'Accept: application/json' -H 'Authorization: [PRIVATE DATA HIDDEN]'  http://h/v1/info/");
  const http::Request noToken{"GET", "http://h/", {{"Accept", "x"}}, {}};
  EXPECT_EQ(sanitize(noToken).headers, noToken.headers);
}

// Passes a fresh transport's calls on to the fixture's script, as the service's own
// transport is made anew for every call.
class ForwardingTransport : public http::Transport {
 public:
  explicit ForwardingTransport(ScriptedTransport& script) : script_(script) {}
  util::Result<http::Response> roundTrip(const http::Url& url, const http::Request& r) override {
    return script_.roundTrip(url, r);
  }

 private:
  ScriptedTransport& script_;
};

class DoRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    util::CaptureStandardStreamsForTesting(&out_, &err_);
    util::SetExitHandlerForTesting([](int status) { throw ProcessExit{status}; });
    terminal::SetColorsEnabledForTesting(false);
    trace::NewLogger("true");
    SetTransportFactoryForTesting(
        [this]() -> std::unique_ptr<http::Transport> { return std::make_unique<ForwardingTransport>(script_); });
    cmd_.serviceEndpoint = &endpoint_;
    cmd_.spaceGuid = &space_;
    cmd_.accessToken = "bearer secret-token";
    util::SetAccessTokenToHide(cmd_.accessToken);
    cmd_.locale = "fr";
  }
  void TearDown() override {
    util::SetAccessTokenToHide("");
    SetTransportFactoryForTesting(nullptr);
    trace::ResetForTesting();
    util::SetExitHandlerForTesting(nullptr);
    util::CaptureStandardStreamsForTesting(nullptr, nullptr);
  }

  // Standard output with the time of the trace headings blanked out.
  std::string output() const { return std::regex_replace(out_, std::regex(R"((REQUEST|RESPONSE): \[[^\]]*\])"), "$1: [T]"); }

  int exitStatusOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const ProcessExit& e) {
      return e.status;
    }
    return -1;
  }

  std::string endpoint_ = "https://svc.test";
  std::string space_ = "space-guid-1";
  MultiCmd cmd_;
  ScriptedTransport script_;
  std::string out_, err_;
};

TEST_F(DoRequestTest, TracesTheCallWithTheTokenHidden) {
  script_.answer(201, {{"Content-Type", "application/json"}, {"X-Cf-Requestid", "r-1"}}, "{\"_id\":\"d-1\"}");
  const std::string body = "{\"label\":\"\\u003cnew\\u003e 100%\"}";
  std::string decoded;
  const ResponseDecoder decoder = [&decoded](std::string_view b) -> util::Error {
    decoded = std::string(b);
    return std::nullopt;
  };
  RequestOutcome got = cmd_.doRequest(kPOST, "/update/", &decoder, &body);
  ASSERT_FALSE(got.err) << *got.err;
  ASSERT_TRUE(got.answer);
  EXPECT_EQ(got.answer->statusCode, 201);
  EXPECT_EQ(decoded, "{\"_id\":\"d-1\"}");
  EXPECT_EQ(output(),
            "curl -s -L -X POST -H 'Accept: application/json' -H 'Authorization: [PRIVATE DATA HIDDEN]' "
            "-H 'Accept-Language: fr' -H 'Content-Type: application/json' --data '" + body +
                "' https://svc.test/v1/space-guid-1/update/\n\n"
                "REQUEST: [T]\n"
                "POST /v1/space-guid-1/update/ HTTP/1.1\r\nHost: svc.test\r\nUser-Agent: " + http::UserAgent() +
                "\r\nAccept-Encoding: gzip\r\nAccept: application/json\r\nAuthorization: [PRIVATE DATA HIDDEN]\r\n"
                "Accept-Language: fr\r\n"
                "Content-Type: application/json\r\nContent-Length: 0\r\n\r\n\n\n"
                "RESPONSE: [T]\n"
                "HTTP/1.1 201\r\nContent-Type: application/json\r\nX-Cf-Requestid: r-1\r\n\r\n{\"_id\":\"d-1\"}\n\n");
  EXPECT_EQ(out_.find("secret"), std::string::npos);
  ASSERT_EQ(script_.sent.size(), 1u);
  EXPECT_EQ(*http::FindHeader(script_.sent[0].headers, "Authorization"), "bearer secret-token");
  EXPECT_EQ(script_.sent[0].body, body);
}

TEST_F(DoRequestTest, TheTraceOnStandardOutputShowsTheAnswersControlsAsEscapes) {
  script_.answer(200, {{"X-Note", "\x1b[2J"}}, "{\"label\":\"\x1b]52;c;aGk=\a\"}");
  EXPECT_FALSE(cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr).err);
  EXPECT_TRUE(output().ends_with("RESPONSE: [T]\nHTTP/1.1 200\r\nX-Note: \\x1b[2J\r\n\r\n"
                                 "{\"label\":\"\\x1b]52;c;aGk=\\a\"}\n\n"))
      << out_;
}

TEST_F(DoRequestTest, ServiceInfoCallHasNoSpaceAndNoLanguage) {
  space_.clear();
  cmd_.locale.clear();
  cmd_.accessToken.clear();
  script_.answer(200, {}, "{}");
  EXPECT_FALSE(cmd_.doRequest(kGET, "/info/", nullptr, nullptr).err);
  ASSERT_EQ(script_.sent.size(), 1u);
  EXPECT_EQ(script_.sent[0].url, "https://svc.test/v1/info/");
  EXPECT_EQ(script_.sent[0].headers, (http::Headers{{"Accept", "application/json"}, {"Authorization", ""}}));
  EXPECT_NE(out_.find("-H 'Authorization: [PRIVATE DATA HIDDEN]'  https://svc.test/v1/info/\n\n"), std::string::npos);
}

TEST_F(DoRequestTest, TurnsErrorStatusesIntoErrorTexts) {
  struct Case {
    int status;
    http::Headers headers;
    std::string body;
    std::string want;
  };
  const Case cases[] = {
      {404, {}, R"({"statusText":"Not Found","message":"Deployment x not found"})", "Deployment x not found"},
      {401, {}, R"({"message":"Token expired"})", "Token expired\nMay need to perform 'cf login'"},
      {401, {}, "{}", "\nMay need to perform 'cf login'"},
      {400, {}, "{}", ""},
      {400, {}, "null", ""},
      {500,
       {{"Content-Type", "text/html"}, {"Date", "d"}, {"Server", "edge"}, {"X-Cf-Requestid", "r"}, {"Server", "two"}},
       "<html>oops</html>",
       "Unexpected response using service endpoint (https://svc.test), error code = 500, message = "
       "<html>oops</html> (headers = Server: edge, two)"},
      {502, {}, "", "Unexpected response using service endpoint (https://svc.test), error code = 502, message =  (headers = )"},
      {409, {}, R"({"message": 5})",
       "Unexpected response using service endpoint (https://svc.test), error code = 409, message = {\"message\": 5} "
       "(headers = )"},
      // What a terminal would act on is shown as escapes; line breaks stay only where a
      // message may span lines, not in the header list.
      {404, {}, R"({"message":"Deployment \u001b]0;x\u0007 not found\r\nsee \u202eabc\u009b"})",
       "Deployment \\x1b]0;x\\a not found\r\nsee \\u202eabc\\u009b"},
      {401, {}, R"({"message":"expired\u001b[2J\r"})", "expired\\x1b[2J\\r\nMay need to perform 'cf login'"},
      {500,
       {{"X-Note", "a\tb\x1b[1m"}},
       "<b>\x1b[2J\x9b</b>\r\nline\r\t",
       "Unexpected response using service endpoint (https://svc.test), error code = 500, message = "
       "<b>\\x1b[2J\\x9b</b>\r\nline\\r\t (headers = X-Note: a\\tb\\x1b[1m)"},
  };
  for (const Case& c : cases) {
    script_.answer(c.status, c.headers, c.body);
    RequestOutcome got = cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr);
    ASSERT_TRUE(got.err) << c.status << " " << c.body;
    EXPECT_EQ(*got.err, c.want);
    ASSERT_TRUE(got.answer);
    EXPECT_EQ(got.answer->statusCode, c.status);
  }
}

// The HTTP client's error quotes the Location header it could not follow; whoever
// prints it shows what the service wrote, never what a terminal would act on.
TEST_F(DoRequestTest, AnUnfollowedLocationShowsItsControlCharactersAsEscapes) {
  script_.answer(302, {{"Location", "/x\x1b]0;t\a%zz"}});
  RequestOutcome redirected = cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr);
  EXPECT_EQ(redirected.err, "Get \"https://svc.test/v1/space-guid-1/update/x/\": failed to parse Location header "
                            "\"/x\\x1b]0;t\\a%zz\": parse /x\\x1b]0;t\\a%zz: invalid control character in URL");
}

// The fixture's token is "bearer secret-token". The answer is kept as delivered; what is
// shown of it (the error, the trace) hides the token.
TEST_F(DoRequestTest, AnEchoedTokenIsHiddenInTheErrorAndTheTrace) {
  http::Response refused;
  refused.statusCode = 401;
  refused.reasonPhrase = "Bad token bearer secret-token";
  refused.headers = {{"Www-Authenticate", "Bearer error=\"invalid_token\", token=\"secret-token\""}};
  refused.body = R"({"message":"token bearer secret-token is not valid"})";
  script_.answers.push_back({refused, std::nullopt});
  RequestOutcome got = cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr);
  EXPECT_EQ(got.err, "token [PRIVATE DATA HIDDEN] is not valid\nMay need to perform 'cf login'");
  ASSERT_TRUE(got.answer);
  EXPECT_EQ(got.answer->reasonPhrase, refused.reasonPhrase);
  EXPECT_EQ(got.answer->headers, refused.headers);
  EXPECT_EQ(got.answer->body, refused.body);
  EXPECT_NE(output().find("RESPONSE: [T]\nHTTP/1.1 401 Bad token [PRIVATE DATA HIDDEN]\r\n"
                          "Www-Authenticate: Bearer error=\"invalid_token\", token=\"[PRIVATE DATA HIDDEN]\"\r\n"),
            std::string::npos)
      << out_;

  // Not the error record: the body and the headers, names too, are quoted. A name that
  // is no token of HTTP keeps its letters' case; the canonical form of another changes
  // them, and the token is found in either case.
  script_.answer(500, {{"X-secret-token", "bearer secret-token"}, {"bearer secret-token", "1"}},
                 R"({"message":500,"detail":"secret-token"})");
  EXPECT_EQ(cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr).err,
            "Unexpected response using service endpoint (https://svc.test), error code = 500, message = "
            "{\"message\":500,\"detail\":\"[PRIVATE DATA HIDDEN]\"} (headers = X-[PRIVATE DATA HIDDEN]: [PRIVATE DATA "
            "HIDDEN]; [PRIVATE DATA HIDDEN]: 1)");

  http::Response cut;
  cut.statusCode = 200;
  cut.bodyError = "closed after secret-token";
  script_.answers.push_back({cut, std::nullopt});
  EXPECT_EQ(cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr).err,
            "Error reading response body: closed after [PRIVATE DATA HIDDEN]");

  // The client's error quotes a Location it could not follow.
  script_.answer(302, {{"Location", "/x/secret-token%zz"}});
  EXPECT_EQ(cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr).err,
            "Get \"https://svc.test/v1/space-guid-1/update/x/\": failed to parse Location header "
            "\"/x/[PRIVATE DATA HIDDEN]%zz\": parse /x/[PRIVATE DATA HIDDEN]%zz: invalid URL escape \"%zz\"");

  EXPECT_EQ(out_.find("secret-token"), std::string::npos) << out_;
  EXPECT_EQ(*http::FindHeader(script_.sent[0].headers, "Authorization"), "bearer secret-token");
}

// Records hold what the service sent, JSON escapes undone, so that an id is sent back as
// it came; what is shown of the raw answer hides the token however the escapes spell it.
TEST_F(DoRequestTest, RecordsAreDecodedAsReceivedAndTheRawAnswerHidesEscapedSpellings) {
  const std::string escaped = R"(bearer\u0020secret-token and \u0073ecret\u002dtoken)";
  script_.answer(200, {}, R"({"_id":"secret-token-1","description":")" + escaped +
                              R"(","status_messages":["\u0073ecret-token"]})");
  auto got = cmd_.getDeploymentByLabelOrId("x");
  ASSERT_FALSE(got.err);
  EXPECT_EQ(got.value.Id, "secret-token-1");
  EXPECT_EQ(got.value.Description, "bearer secret-token and secret-token");
  EXPECT_EQ(got.value.StatusMessages, std::vector<std::string>{"secret-token"});
  EXPECT_NE(output().find("\r\n\r\n{\"_id\":\"[PRIVATE DATA HIDDEN]-1\",\"description\":\"[PRIVATE DATA HIDDEN] and "
                          "[PRIVATE DATA HIDDEN]\",\"status_messages\":[\"[PRIVATE DATA HIDDEN]\"]}\n\n"),
            std::string::npos)
      << out_;

  script_.answer(200, {}, R"({"a":{"label":"\u0073ecret-token"},"b":{"label":"web"}})");
  auto listed = cmd_.getDeploySummaries();
  ASSERT_FALSE(listed.err);
  ASSERT_EQ(listed.value.size(), 2u);
  EXPECT_EQ(listed.value[0].Label, "secret-token");

  script_.answer(401, {}, R"({"message":"refused: secret\u002Dtoken"})");
  EXPECT_EQ(cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr).err,
            "refused: [PRIVATE DATA HIDDEN]\nMay need to perform 'cf login'");

  script_.answer(401, {}, R"({"message":401,"detail":"token \u0073ecret-token"})");
  EXPECT_EQ(cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr).err,
            "Unexpected response using service endpoint (https://svc.test), error code = 401, message = "
            "{\"message\":401,\"detail\":\"token [PRIVATE DATA HIDDEN]\"} (headers = )");
  EXPECT_EQ(out_.find("secret-token"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("ecret\\u002"), std::string::npos) << out_;
}

// A one-letter token is found in every other word: it is not searched for, so answers
// decode and errors read as they would with any other token.
TEST_F(DoRequestTest, AShortTokenIsNotSearchedFor) {
  cmd_.accessToken = "bearer e";
  util::SetAccessTokenToHide(cmd_.accessToken);
  const std::string body = R"({"_id":"d-1","label":"web","description":"bearer e","status_messages":["e"]})";
  script_.answer(200, {{"X-Note", "bearer e"}}, body);
  auto got = cmd_.getDeploymentByLabelOrId("x");
  ASSERT_FALSE(got.err);
  EXPECT_EQ(got.value.Label, "web");
  EXPECT_EQ(got.value.Description, "bearer e");
  EXPECT_NE(out_.find("X-Note: bearer e\r\n\r\n" + body), std::string::npos) << out_;

  script_.answer(500, {{"Server", "edge"}}, "<p>bearer e</p>");
  EXPECT_EQ(cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr).err,
            "Unexpected response using service endpoint (https://svc.test), error code = 500, message = "
            "<p>bearer e</p> (headers = Server: edge)");

  script_.answers.push_back(util::Result<http::Response>::failure("Failed to connect to svc.test port 443"));
  EXPECT_EQ(cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr).err,
            "Get \"https://svc.test/v1/space-guid-1/update/x/\": Failed to connect to svc.test port 443");
  // Only the Authorization header is hidden, in each call's curl line and request dump.
  std::size_t placeholders = 0;
  for (auto at = out_.find(util::kPrivateDataPlaceholder); at != std::string::npos;
       at = out_.find(util::kPrivateDataPlaceholder, at + 1)) {
    ++placeholders;
  }
  EXPECT_EQ(placeholders, 2 * script_.sent.size()) << out_;
}

TEST_F(DoRequestTest, APasswordInTheEndpointIsShownAsStarsOnly) {
  endpoint_ = "https://alice:pw-s3cret@svc.test";
  script_.answer(500, {}, "<html>down</html>");
  RequestOutcome got = cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr);
  EXPECT_EQ(got.err, "Unexpected response using service endpoint (https://alice:***@svc.test), error code = 500, "
                     "message = <html>down</html> (headers = )");
  EXPECT_NE(out_.find("-H 'Accept-Language: fr'  https://alice:***@svc.test/v1/space-guid-1/update/x/\n\n"),
            std::string::npos)
      << out_;
  EXPECT_EQ(out_.find("pw-s3cret"), std::string::npos) << out_;
  EXPECT_EQ(script_.sent[0].url, "https://alice:pw-s3cret@svc.test/v1/space-guid-1/update/x/");

  endpoint_ = "https://alice:pw-s3cret@svc.test/%zz";
  EXPECT_EQ(exitStatusOf([&] { cmd_.doRequest(kGET, "/info/", nullptr, nullptr); }), 1);
  EXPECT_TRUE(out_.ends_with("Error creating request: parse https://alice:***@svc.test/%zz/v1/space-guid-1/info/: "
                             "invalid URL escape \"%zz\"\n"))
      << out_;
}

TEST_F(DoRequestTest, AnswersBelow400AreSuccessWhateverTheirStatus) {
  for (int status : {200, 204, 301, 302}) {
    script_.answer(status);
    RequestOutcome got = cmd_.doRequest(kDELETE, "/update/x/?force=true", nullptr, nullptr);
    EXPECT_FALSE(got.err) << status;
    EXPECT_EQ(got.answer->statusCode, status);
  }
  EXPECT_EQ(script_.sent.size(), 4u);  // a DELETE follows no redirect
}

TEST_F(DoRequestTest, AnUndecodableAnswerEndsTheProcess) {
  script_.answer(200, {}, "");
  const ResponseDecoder decoder = [](std::string_view) -> util::Error {
    return std::string("unexpected end of JSON input");
  };
  EXPECT_EQ(exitStatusOf([&] { cmd_.doRequest(kGET, "/update/x/", &decoder, nullptr); }), 1);
  EXPECT_NE(out_.find("RESPONSE: ["), std::string::npos);
  EXPECT_TRUE(out_.ends_with("Error umarshalling response body: unexpected end of JSON input\n"));
}

TEST_F(DoRequestTest, AnUnparsableUrlEndsTheProcessBeforeAnything) {
  endpoint_ = "https://svc.test/%zz";
  EXPECT_EQ(exitStatusOf([&] { cmd_.doRequest(kGET, "/info/", nullptr, nullptr); }), 1);
  EXPECT_EQ(out_, "Error creating request: parse https://svc.test/%zz/v1/space-guid-1/info/: invalid URL escape \"%zz\"\n");
  EXPECT_TRUE(script_.sent.empty());
}

TEST_F(DoRequestTest, AFailedCallLeavesOnlyTheRequestPartOfTheTrace) {
  script_.answers.push_back(util::Result<http::Response>::failure("Failed to connect to svc.test port 443"));
  RequestOutcome got = cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr);
  ASSERT_TRUE(got.err);
  EXPECT_EQ(*got.err, "Get \"https://svc.test/v1/space-guid-1/update/x/\": Failed to connect to svc.test port 443");
  EXPECT_FALSE(got.answer);
  EXPECT_NE(output().find("curl -s -L -X GET "), std::string::npos);
  EXPECT_NE(output().find("REQUEST: [T]\nGET /v1/space-guid-1/update/x/ HTTP/1.1\r\n"), std::string::npos);
  EXPECT_EQ(out_.find("RESPONSE"), std::string::npos);
  EXPECT_TRUE(out_.ends_with("\r\n\r\n\n\n"));
}

TEST_F(DoRequestTest, ABodyThatCannotBeReadIsReportedInTraceAndError) {
  http::Response cut;
  cut.statusCode = 200;
  cut.bodyError = "transfer closed with 10 bytes remaining to read";
  script_.answers.push_back({cut, std::nullopt});
  RequestOutcome got = cmd_.doRequest(kGET, "/update/x/", nullptr, nullptr);
  ASSERT_TRUE(got.err);
  EXPECT_EQ(*got.err, "Error reading response body: transfer closed with 10 bytes remaining to read");
  EXPECT_FALSE(got.answer);
  EXPECT_TRUE(output().ends_with("RESPONSE: [T]\ntransfer closed with 10 bytes remaining to read\n\n"));
}

TEST_F(DoRequestTest, LooksUpADeploymentByItsLabelAsOneSegment) {
  script_.answer(200, {}, R"({"_id":"d-7","label":"a/b c","current_phase":2})");
  auto got = cmd_.getDeploymentByLabelOrId("a/b c");
  ASSERT_FALSE(got.err);
  EXPECT_EQ(got.value.Id, "d-7");
  EXPECT_EQ(got.value.CurrentPhase, 2);
  EXPECT_EQ(script_.sent[0].url, "https://svc.test/v1/space-guid-1/update/a%2Fb%20c/");

  script_.answer(404, {}, R"({"message":"no such deployment"})");
  auto missing = cmd_.getDeploymentByLabelOrId("..");
  EXPECT_EQ(missing.err, "no such deployment");
  EXPECT_EQ(missing.value.Id, "");
  EXPECT_EQ(script_.sent[1].url, "https://svc.test/v1/space-guid-1/update/%2E%2E/");
}

TEST_F(DoRequestTest, ListsSummariesFromAnObjectOfMembers) {
  script_.answer(200, {}, R"({"a":{"_id":"d-1","status":"IN_PROGRESS"},"b":"text","c":null})");
  auto got = cmd_.getDeploySummaries();
  ASSERT_FALSE(got.err);
  ASSERT_EQ(got.value.size(), 3u);
  int empty = 0;
  for (const auto& s : got.value) empty += s.Id.empty() ? 1 : 0;
  EXPECT_EQ(empty, 2);
  EXPECT_EQ(script_.sent[0].url, "https://svc.test/v1/space-guid-1/update/");

  script_.answer(500, {}, "<html/>");
  EXPECT_TRUE(cmd_.getDeploySummaries().err);

  script_.answer(200, {}, "[1,2]");
  EXPECT_EQ(exitStatusOf([&] { cmd_.getDeploySummaries(); }), 1);
  EXPECT_NE(out_.find("Error umarshalling response body: "), std::string::npos);
}

}  // namespace
}  // namespace quillmar
