/*
 * Builds the trace's view of a service call. sanitize copies the request with its token replaced.
 * getHeadersForCurl renders that copy's headers as -H options. CurlCommandLine then adds the
 * method, the original request's body (the sanitised copy has none) and the redacted URL.
 */
#include "cmd/service_trace.h"

#include "util/redacted_url.h"
#include "util/token_hiding.h"

namespace quillmar {

http::Request sanitize(const http::Request& req) {
  if (http::FindHeader(req.headers, "Authorization") == nullptr) return req;
  http::Request copy{req.method, req.url, {}, std::nullopt};
  bool hidden = false;
  for (const auto& [name, value] : req.headers) {
    if (http::CanonicalHeaderKey(name) != "Authorization") {
      copy.headers.emplace_back(name, value);
    } else if (!hidden) {
      copy.headers.emplace_back(name, util::kPrivateDataPlaceholder);
      hidden = true;
    }
  }
  return copy;
}

std::string getHeadersForCurl(const http::Request& req) {
  std::string block;
  for (const auto& [name, value] : sanitize(req).headers) {
    if (!block.empty()) block += ' ';
    block += "-H '" + http::CanonicalHeaderKey(name) + ": " + value + "'";
  }
  return block;
}

std::string CurlCommandLine(const http::Request& req) {
  const std::string curlData = req.body ? "--data '" + *req.body + "'" : std::string();
  return "curl -s -L -X " + req.method + " " + getHeadersForCurl(req) + " " + curlData + " " +
         util::RedactedUrl(req.url);
}

}  // namespace quillmar
