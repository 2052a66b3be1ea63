#pragma once
// The HTTP client of the service calls: one request, redirects followed by our own
// policy, over a Transport that makes single exchanges. Only http and https are spoken.
#include <optional>
#include <string>
#include <string_view>

#include "http/headers.h"
#include "http/url.h"
#include "util/result.h"

namespace http {

struct Request {
  std::string method;
  std::string url;  // absolute, as the caller built it
  Headers headers;  // the caller's own, in the order set
  std::optional<std::string> body;
};

struct Response {
  std::string proto = "HTTP/1.1";
  int statusCode = 0;
  std::string reasonPhrase;
  Headers headers;  // canonical names, in the order received
  std::string body;  // whole, already decompressed; at most kMaxBodyBytes of it (body_limit.h)
  // Set when the headers arrived but the body could not be read completely.
  util::Error bodyError;
};

// Makes one exchange and follows nothing. Implementations: the exchange over a
// connection (exchange.h: a TCP socket of our own for http, a TLS connection made by
// libcurl for https) and the scripted transport of the unit tests.
class Transport {
 public:
  virtual ~Transport() = default;
  // Sends `request` (its url already checked and parsed into `url`). The error is the
  // reason alone; Do() adds the method and URL.
  virtual util::Result<Response> roundTrip(const Url& url, const Request& request) = 0;
};

// Why `url` cannot be sent: a scheme other than http and https, or no host.
util::Error CheckUsable(const Url& url);

// What a redirect answer leads to.
enum class RedirectAction { kReturn, kFollow, kFollowAsGet };

// GET follows 301, 302, 303 and 307; POST and PUT follow 302 and 303 as a GET
// without body; every other method and status is returned to the caller.
RedirectAction RedirectPolicy(std::string_view method, int statusCode);

// The most requests of one call: a redirect answer to the last of them fails the call.
inline constexpr int kMaxRequests = 10;

// The Location that an answer with `statusCode` and `headers` to a `method` request
// leads to, or nullptr when the answer is the caller's (RedirectPolicy says kReturn, or
// no Location is given). An answer that is followed is never read past its head.
const std::string* FollowedLocation(std::string_view method, int statusCode, const Headers& headers);

// Sends `request` and follows redirects. A followed request carries only a Referer of
// the caller's headers' kind (never the caller's own headers) and no body. Errors
// read `Get "<url>": <reason>`, the word always from the caller's own method; a
// password in a URL they quote (a Location too) is shown as "***".
util::Result<Response> Do(Transport& transport, const Request& request);

}  // namespace http
