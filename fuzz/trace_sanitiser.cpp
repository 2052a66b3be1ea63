// The trace of a service call. The curl line and the request dump must not depend on
// the access token in any way: each request is traced twice, with the host's token and
// with another one, and the two traces must be identical. And with the token the
// process's, as the dispatcher makes it, the trace as its writer shows it (on standard
// output and in a file) never holds the token's secret: neither the request's part nor
// the dump of an answer that echoes the label as its reason phrase and in a header
// (named as the sixth part, when there is one) and the body as its own; that answer's
// body, read back as JSON, spells the secret in none of its strings.
// Input, NUL-separated: token, service endpoint, label, locale, body ("-" for none),
// and optionally a second Authorization header's name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cmd/service_client.h"
#include "cmd/service_trace.h"
#include "fuzz_support.h"
#include "json_strings.h"
#include "http/client.h"
#include "http/dump.h"
#include "http/headers.h"
#include "util/ascii.h"
#include "util/token_hiding.h"
#include "util/visible_text.h"

namespace {

http::Request buildRequest(const std::vector<std::string>& parts, const std::string& token) {
  const std::string& endpoint = parts[1];
  const std::string& label = parts[2];
  const std::string& locale = parts[3];
  http::Request request;
  const bool hasBody = parts[4] != "-";
  request.method = hasBody ? "PUT" : "GET";
  request.url = quillmar::BuildServiceUrl(endpoint, "space-guid-1", "/update/" + quillmar::EscapePathSegment(label) + "/");
  if (hasBody) request.body = parts[4];
  request.headers = quillmar::ServiceRequestHeaders(token, locale, hasBody);
  if (parts.size() > 5 && http::CanonicalHeaderKey(parts[5]) == "Authorization") {
    request.headers.emplace_back(parts[5], token);
  }
  return request;
}

// The token's secret: without the blanks around it and a leading "bearer" (any case)
// with the blanks after it. Empty when the property cannot hold: shorter than the
// hiding looks for, or spelled by the placeholder itself, alone or with what stands next
// to it (a secret holding a bracket); no bearer token holds a blank or a bracket.
std::string secretOf(std::string_view token) {
  const auto trim = [](std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
  };
  std::string_view secret = trim(token);
  if (secret.size() > 6 && (secret[6] == ' ' || secret[6] == '\t')) {
    if (util::AsciiLowerText(secret.substr(0, 6)) == "bearer") secret = trim(secret.substr(6));
  }
  const std::string_view placeholder = util::kPrivateDataPlaceholder;
  if (secret.size() < util::kShortestHiddenSecret || secret.find_first_of("[]") != std::string_view::npos ||
      placeholder.find(secret) != std::string_view::npos) {
    return std::string();
  }
  return std::string(secret);
}

// An entry as the trace's writer shows it: on standard output, and in a file.
std::vector<std::string> shownForms(const std::string& entry) {
  std::string inFile = entry;
  util::HideAccessToken(inFile);
  return {util::VisibleFreeText(entry), inFile};
}

void expectNoSecret(const std::string& secret, const std::string& shown) {
  if (shown.find(secret) != std::string::npos) fuzz_support::Fail("the trace as shown never holds the token", shown);
}

http::Response echoingAnswer(const std::vector<std::string>& parts) {
  http::Response answer;
  answer.statusCode = 401;
  answer.reasonPhrase = parts[2];
  answer.headers = {{parts.size() > 5 ? parts[5] : "X-Echo", parts[2]}};
  answer.body = parts[4];
  return answer;
}

std::string traceOf(const http::Request& request) {
  std::string trace = quillmar::CurlCommandLine(request) + "\n";
  util::Result<std::string> dump = http::DumpRequestOut(quillmar::sanitize(request));
  trace += dump.err ? *dump.err : dump.value;
  return trace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts = fuzz_support::Split(fuzz_support::AsText(data, size), '\0');
  if (parts.size() < 5) return 0;
  const std::string& token = parts[0];
  const std::string other = token == "bearer other" ? "bearer another" : "bearer other";

  const std::string withToken = traceOf(buildRequest(parts, token));
  const std::string withOther = traceOf(buildRequest(parts, other));
  if (withToken != withOther) fuzz_support::Fail("the trace does not depend on the token", withToken);

  const std::string secret = secretOf(token);
  if (secret.empty()) return 0;
  util::SetAccessTokenToHide(token);
  for (const std::string& shown : shownForms(withToken)) expectNoSecret(secret, shown);
  const std::string body = parts[4];
  for (const std::string& shown : shownForms(http::DumpResponse(echoingAnswer(parts)))) expectNoSecret(secret, shown);
  for (const std::string& shown : shownForms(body)) {
    if (fuzz_support::AnyJsonStringHolds(shown, secret)) {
      fuzz_support::Fail("an answer's body as shown spells the token in none of its JSON strings", shown);
    }
  }
  return 0;
}
