#include "http/client.h"

#include "util/ascii.h"
#include "util/redacted_url.h"

namespace http {
namespace {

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

// `method` as the error texts show it: "GET" -> "Get".
std::string methodForErrors(std::string_view method) {
  if (method.empty()) return {};
  return method.front() + util::AsciiLowerText(method.substr(1));
}

std::string callError(std::string_view method, std::string_view url, std::string_view reason) {
  return methodForErrors(method) + " \"" + util::RedactedUrl(url) + "\": " + std::string(reason);
}

}  // namespace

util::Error CheckUsable(const Url& url) {
  if (url.scheme != "http" && url.scheme != "https") {
    return "unsupported protocol scheme \"" + url.scheme + "\"";
  }
  if (!url.hasAuthority || url.host.empty()) return std::string("no Host in request URL");
  return std::nullopt;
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

const std::string* FollowedLocation(std::string_view method, int statusCode, const Headers& headers) {
  if (RedirectPolicy(method, statusCode) == RedirectAction::kReturn) return nullptr;
  return FindHeader(headers, "Location");
}

util::Result<Response> Do(Transport& transport, const Request& request) {
  // Every error names the caller's method, whatever method a redirect turned it into.
  auto fail = [&request](std::string_view where, std::string_view reason) {
    return util::Result<Response>::failure(callError(request.method, where, reason));
  };
  auto parsed = ParseUrl(request.url);
  if (parsed.err) return fail(request.url, *parsed.err);
  if (auto err = CheckUsable(parsed.value)) return fail(request.url, *err);
  if (auto err = checkHeaders(request.headers)) return fail(request.url, *err);
  Url url = parsed.value;
  Request current = request;
  for (int sent = 1;; ++sent) {
    auto answer = transport.roundTrip(url, current);
    if (answer.err) return fail(current.url, *answer.err);
    Response& response = answer.value;
    const std::string* location = FollowedLocation(current.method, response.statusCode, response.headers);
    // The exchange read nothing of a followed answer's body (and a transport that did
    // leaves its failure to read it unheeded).
    if (location == nullptr) return answer;
    const RedirectAction action = RedirectPolicy(current.method, response.statusCode);

    auto next = ResolveReference(url, *location);
    if (next.err) {
      return fail(current.url,
                  "failed to parse Location header \"" + util::RedactedUrl(*location) + "\": " + *next.err);
    }
    // The limit comes before the next request is checked, and names the Location as the
    // service wrote it.
    if (sent >= kMaxRequests) return fail(*location, "stopped after 10 redirects");
    Request followed;
    followed.method = action == RedirectAction::kFollowAsGet ? "GET" : current.method;
    followed.url = next.value.String();
    if (auto err = CheckUsable(next.value)) return fail(followed.url, *err);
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
