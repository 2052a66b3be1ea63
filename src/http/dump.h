#pragma once
// Requests and answers in HTTP/1.1 wire form, for the trace.
#include <string>

#include "http/client.h"
#include "util/result.h"

namespace http {

// The head of `request` as the exchange writes it (RequestHead over WireHeaderBlock), for
// a copy of the request without its body: the request line, the header block and the
// empty line that ends it. A request that has a body is sent with its length, but this
// copy has none, so a POST or PUT shows "Content-Length: 0" whatever it sends; the
// body's own bytes are never part of the dump either. A URL the client would refuse
// (CheckUsable) gives its reason instead.
util::Result<std::string> DumpRequestOut(const Request& request);

// The status line, the headers, an empty line and the whole body of `response`.
std::string DumpResponse(const Response& response);

}  // namespace http
