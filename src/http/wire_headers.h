#pragma once
// The request head, written by one function for the wire and for the trace's dump;
// and the headers an answer is delivered with. The dump writes it for a copy of the
// request without its body, so the two differ in one place only: a POST or PUT with a
// body is sent with the body's length, and dumped with "Content-Length: 0".
#include <string>
#include <string_view>

#include "http/client.h"

namespace http {

// The content coding the client offers (Accept-Encoding) and undoes.
inline constexpr std::string_view kOfferedEncoding = "gzip";

// The client's own User-Agent: this plug-in and its version.
std::string UserAgent();

// Whether a request goes out with a body (and so a Content-Length): one with a body,
// and every POST or PUT.
bool SendsBody(const Request& request);

// The header block a request is sent with: Host, User-Agent, the gzip offer, the
// request's own headers, and Content-Length when it sends a body.
Headers WireHeaderBlock(const Url& url, const Request& request);

// The request line ("<method> <target> HTTP/1.1"), one "Name: value" line per header of
// `block`, and the empty line that ends the head.
std::string RequestHead(std::string_view method, const Url& url, const Headers& block);

// Appends one "Name: value" line per header, and the empty line after them.
void AppendHeaderLines(std::string& out, const Headers& headers);

// Whether `value` names gzip (as a Content-Encoding, in any letter case).
bool IsGzip(std::string_view value);

// The headers as delivered to callers: the framing that was undone (chunks, and gzip
// when `gzipUndone`) is no longer described. Neither is a chunked answer's trailer: its
// fields come after the body and are not delivered, so the Trailer header announcing
// them would name headers that are not there.
Headers DeliveredHeaders(const Headers& received, bool gzipUndone);

}  // namespace http
