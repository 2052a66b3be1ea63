#include "http/client.h"

namespace http {
namespace {

util::Error checkUsable(const Url& url) {
  if (url.scheme != "http" && url.scheme != "https") {
    return "unsupported protocol scheme \"" + url.scheme + "\"";
  }
  if (!url.hasAuthority || url.host.empty()) return std::string("no Host in request URL");
  return std::nullopt;
}

// Header values come from outside (the host's token, the locale): a line break in one
// would add headers of its own making.
util::Error checkHeaders(const Headers& headers) {
  for (const auto& [name, value] : headers) {
    if (name.empty()) return "invalid header field name \"" + name + "\"";
    for (unsigned char c : name) {
      if (c <= ' ' || c == ':' || c >= 0x7f) return "invalid header field name \"" + name + "\"";
    }
    for (unsigned char c : value) {
      if (c == '\r' || c == '\n' || c == '\0') return "invalid header field value for \"" + name + "\"";
    }
  }
  return std::nullopt;
}

std::string callError(std::string_view method, std::string_view url, std::string_view reason) {
  return MethodForErrors(method) + " \"" + std::string(url) + "\": " + std::string(reason);
}

}  // namespace

std::string MethodForErrors(std::string_view method) {
  std::string out(method);
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
  return out;
}

RedirectAction RedirectPolicy(std::string_view method, int statusCode) {
  if (method == "GET") {
    const bool follows = statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307;
    return follows ? RedirectAction::kFollow : RedirectAction::kReturn;
  }
  if (method == "POST" || method == "PUT") {
    const bool follows = statusCode == 302 || statusCode == 303;
    return follows ? RedirectAction::kFollowAsGet : RedirectAction::kReturn;
  }
  return RedirectAction::kReturn;
}

util::Result<Response> Do(Transport& transport, const Request& request) {
  auto parsed = ParseUrl(request.url);
  if (parsed.err) return util::Result<Response>::failure(callError(request.method, request.url, *parsed.err));
  if (auto err = checkUsable(parsed.value)) {
    return util::Result<Response>::failure(callError(request.method, request.url, *err));
  }
  if (auto err = checkHeaders(request.headers)) {
    return util::Result<Response>::failure(callError(request.method, request.url, *err));
  }
  Url url = parsed.value;
  Request current = request;
  for (int redirects = 0;; ++redirects) {
    auto answer = transport.roundTrip(url, current);
    if (answer.err) return util::Result<Response>::failure(callError(current.method, current.url, *answer.err));
    Response& response = answer.value;
    const RedirectAction action = RedirectPolicy(current.method, response.statusCode);
    const std::string* location = FindHeader(response.headers, "Location");
    if (action == RedirectAction::kReturn || location == nullptr || response.bodyError) return answer;

    auto next = ResolveReference(url, *location);
    if (next.err) {
      return util::Result<Response>::failure(
          callError(current.method, current.url, "failed to parse Location header \"" + *location + "\": " + *next.err));
    }
    Request followed;
    followed.method = action == RedirectAction::kFollowAsGet ? "GET" : current.method;
    followed.url = next.value.String();
    if (auto err = checkUsable(next.value)) {
      return util::Result<Response>::failure(callError(followed.method, followed.url, *err));
    }
    if (redirects + 1 > kMaxRedirects) {
      return util::Result<Response>::failure(callError(followed.method, followed.url, "stopped after 10 redirects"));
    }
    // Never the caller's headers (the token above all); a Referer only when it does not
    // reveal an https address to a plain http one.
    if (!(url.scheme == "https" && next.value.scheme == "http")) {
      followed.headers.emplace_back("Referer", url.withoutUserinfo());
    }
    url = next.value;
    current = std::move(followed);
  }
}

}  // namespace http
