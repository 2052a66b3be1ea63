#pragma once
// The header blocks both transports send and deliver, so that a request goes out the
// same way whichever transport carries it, and the trace's dump shows exactly that.
#include <string>
#include <string_view>

#include "http/client.h"

namespace http {

// The content coding both transports offer (Accept-Encoding) and undo.
inline constexpr std::string_view kOfferedEncoding = "gzip";

// The client's own User-Agent: this plug-in and its version.
std::string UserAgent();

// Whether a request goes out with a body (and so a Content-Length): one with a body,
// and every POST or PUT.
bool SendsBody(const Request& request);

// The header block a transport sends: Host, User-Agent, the gzip offer, the request's
// own headers, and Content-Length when it sends a body.
Headers WireHeaderBlock(const Url& url, const Request& request);

// Whether `value` names gzip (as a Content-Encoding, in any letter case).
bool IsGzip(std::string_view value);

// The headers as delivered to callers: the framing that was undone (chunks, and gzip
// when `gzipUndone`) is no longer described. Neither is a chunked answer's trailer:
// the usual client keeps its fields apart and drops the Trailer header announcing them.
Headers DeliveredHeaders(const Headers& received, bool gzipUndone);

}  // namespace http
