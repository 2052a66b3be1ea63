// The trace of a service call: the curl line and the request dump must not depend on
// the access token in any way. Each request is traced twice, with the host's token and
// with another one, and the two traces must be identical.
// Input, NUL-separated: token, service endpoint, label, locale, body ("-" for none),
// and optionally a second Authorization header's name.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cmd/service_client.h"
#include "cmd/service_trace.h"
#include "fuzz_support.h"
#include "http/client.h"
#include "http/curl_transport.h"
#include "http/dump.h"
#include "http/headers.h"

namespace {

// The libcurl transport when the system has it (its header block is the one traced),
// else a stand-in that writes the same shape of block.
class StandInTransport : public http::Transport {
 public:
  http::Headers wireHeaders(const http::Url& url, const http::Request& request) const override {
    http::Headers block{{"Host", url.hostPort()}, {"User-Agent", "stand-in"}};
    block.insert(block.end(), request.headers.begin(), request.headers.end());
    return block;
  }
  util::Result<http::Response> roundTrip(const http::Url&, const http::Request&) override {
    return util::Result<http::Response>::failure("no network in the fuzz target");
  }
};

http::Transport& transport() {
  static std::unique_ptr<http::Transport> chosen = [] {
    util::Result<std::unique_ptr<http::Transport>> curl = http::NewCurlTransport();
    if (!curl.err) return std::move(curl.value);
    return std::unique_ptr<http::Transport>(std::make_unique<StandInTransport>());
  }();
  return *chosen;
}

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

std::string traceOf(const http::Request& request) {
  std::string trace = quillmar::CurlCommandLine(request) + "\n";
  util::Result<std::string> dump = http::DumpRequestOut(quillmar::sanitize(request), transport());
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
  return 0;
}
