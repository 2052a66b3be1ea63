// The service client: every call of the plug-in to the deployment service.
#include "cmd/service_client.h"

#include <map>

#include "cmd/command_steps.h"
#include "cmd/multi_cmd.h"
#include "cmd/render.h"
#include "cmd/service_trace.h"
#include "host/trace.h"
#include "http/dump.h"
#include "http/service_transport.h"
#include "i18n/translate.h"
#include "model/codec.h"
#include "model/records.h"
#include "util/ascii.h"
#include "util/output.h"
#include "util/process.h"
#include "util/redacted_url.h"
#include "util/visible_text.h"

namespace quillmar {
namespace {

TransportFactory& transportFactory() {
  static TransportFactory factory;
  return factory;
}

std::unique_ptr<http::Transport> newTransport() {
  if (transportFactory()) return transportFactory()();
  return http::NewServiceTransport();
}

bool unreservedByte(unsigned char c) {
  return util::IsAsciiLetterOrDigit(static_cast<char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

// The message quotes what others wrote (the address, a value of the answer): shown in
// its visible form.
[[noreturn]] void exitWith(const std::string& prefix, const std::string& message) {
  util::WriteStdout(prefix + " " + util::VisibleFreeText(message) + "\n");
  util::ExitProcess(1);
}

ServiceAnswer toServiceAnswer(http::Response response) {
  return ServiceAnswer{response.statusCode, std::move(response.reasonPhrase), std::move(response.headers),
                       std::move(response.body)};
}

}  // namespace

std::string BuildServiceUrl(std::string_view serviceEndpoint, std::string_view spaceGuid, std::string_view path) {
  if (spaceGuid.empty()) return std::string(serviceEndpoint) + "/v1" + std::string(path);
  return std::string(serviceEndpoint) + "/v1/" + std::string(spaceGuid) + std::string(path);
}

std::string EscapePathSegment(std::string_view labelOrId) {
  // "." and ".." would otherwise be read as steps within the path.
  const bool onlyDots = !labelOrId.empty() && labelOrId.find_first_not_of('.') == std::string_view::npos;
  if (onlyDots) return http::PercentEncode(labelOrId, [](unsigned char) { return false; });
  return http::PercentEncode(labelOrId, unreservedByte);
}

http::Headers ServiceRequestHeaders(const std::string& accessToken, const std::string& locale, bool hasBody) {
  http::Headers headers{{"Accept", "application/json"}, {"Authorization", accessToken}};
  if (!locale.empty()) headers.emplace_back("Accept-Language", locale.substr(0, 2));
  if (hasBody) headers.emplace_back("Content-Type", "application/json");
  return headers;
}

std::optional<std::string> newRequestBody(const std::string* data) {
  if (data == nullptr) return std::nullopt;
  return *data;
}

const std::vector<std::string>& blacklist() {
  static const std::vector<std::string> names = {"Content-Type",    "Date",         "Connection",
                                                 "X-Client-Ip",     "X-Global-Transaction-Id", "X-Cf-Requestid"};
  return names;
}

std::string renderMeaningfulHeaders(const http::Headers& headers) {
  std::vector<std::string> order;
  std::map<std::string, std::string> joined;
  for (const auto& [name, value] : headers) {
    const std::string key = http::CanonicalHeaderKey(name);
    bool listed = false;
    for (const auto& black : blacklist()) listed = listed || key == black;
    if (listed) continue;
    auto [it, added] = joined.emplace(key, value);
    if (added) {
      order.push_back(key);
    } else {
      it->second += ", " + value;
    }
  }
  std::string text;
  for (const auto& key : order) {
    if (!text.empty()) text += "; ";
    text += key + ": " + joined[key];
  }
  return text;
}

void SetTransportFactoryForTesting(TransportFactory factory) { transportFactory() = std::move(factory); }

RequestOutcome MultiCmd::doRequest(const Action& action, const std::string& path, const ResponseDecoder* response,
                                   const std::string* data) {
  const std::string endpoint = serviceEndpoint != nullptr ? *serviceEndpoint : std::string();
  http::Request request;
  request.method = action.String();
  request.url = BuildServiceUrl(endpoint, spaceGuid != nullptr ? *spaceGuid : std::string(), path);
  request.body = newRequestBody(data);
  if (auto parsed = http::ParseUrl(request.url); parsed.err) exitWith("Error creating request:", *parsed.err);
  request.headers = ServiceRequestHeaders(accessToken, locale, request.body.has_value());

  const std::unique_ptr<http::Transport> transport = newTransport();

  debug(CurlCommandLine(request));
  RenderMessageWithTime(*this, "REQUEST");
  const auto requestDump = http::DumpRequestOut(sanitize(request));
  debugBytes(requestDump.value, requestDump.err);

  auto sent = http::Do(*transport, request);
  // The answer is kept as received; what is shown of it passes the visible forms, which
  // hide the access token. The client's error may quote what the service sent, such as
  // a Location header.
  if (sent.err) return {std::nullopt, util::VisibleFreeText(*sent.err)};
  http::Response& answer = sent.value;

  RenderMessageWithTime(*this, "RESPONSE");
  if (answer.bodyError) {
    debugBytes("", answer.bodyError);
    return {std::nullopt,
            T("Error reading response body: {{.Err}}", {{"Err", util::VisibleFreeText(*answer.bodyError)}})};
  }
  // The dump copies the whole body: only made when the trace keeps it.
  if (!trace::Discarding()) debugBytes(http::DumpResponse(answer));

  if (answer.statusCode >= 400) {
    model::UpdateServerError record;
    if (model::DecodeJson(answer.body, record)) {
      // Not the service's error record: its body is the message, shown as it came.
      std::string text = T(
          "Unexpected response using service endpoint ({{.EndPoint}}), error code = {{.StatusCode}}, message = "
          "{{.Body}} (headers = {{.Headers}})",
          {{"EndPoint", util::VisibleOneLine(util::RedactedUrl(endpoint))},
           {"StatusCode", std::to_string(answer.statusCode)},
           {"Body", util::VisibleFreeText(answer.body)},
           {"Headers", util::VisibleOneLine(renderMeaningfulHeaders(answer.headers))}});
      return {toServiceAnswer(std::move(answer)), std::move(text)};
    }
    // The service's texts are made visible where the error is built, not where it is
    // printed: the worker also prints the plug-in's own errors, some in its colours, and
    // a poller prints a failed re-read by itself.
    std::string text = util::VisibleFreeText(record.Message);
    // The hint is the catalogue's own text, shown as it stands in every language.
    if (answer.statusCode == 401) text += "\nMay need to perform 'cf login'";
    return {toServiceAnswer(std::move(answer)), std::move(text)};
  }

  if (response != nullptr) {
    // A type error quotes the value at fault.
    if (auto err = (*response)(answer.body)) exitWith("Error umarshalling response body:", *err);
  }
  return {toServiceAnswer(std::move(answer)), std::nullopt};
}

util::Result<std::vector<model::DeploySummary>> MultiCmd::getDeploySummaries() {
  std::vector<model::DeploySummary> summaries;
  const ResponseDecoder decoder = [&summaries](std::string_view body) {
    return model::DecodeSummaryList(body, summaries);
  };
  auto outcome = doRequest(kGET, "/update/", &decoder, nullptr);
  if (outcome.err) return util::Result<std::vector<model::DeploySummary>>::failure(*outcome.err);
  return {std::move(summaries), std::nullopt};
}

util::Result<model::Deployment> MultiCmd::getDeploymentByLabelOrId(const std::string& labelOrId) {
  model::Deployment deployment;
  const ResponseDecoder decoder = decodeInto(deployment);
  auto outcome = doRequest(kGET, "/update/" + EscapePathSegment(labelOrId) + "/", &decoder, nullptr);
  return {std::move(deployment), std::move(outcome.err)};
}

}  // namespace quillmar
