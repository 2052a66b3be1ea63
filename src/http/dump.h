#pragma once
// Requests and answers in HTTP/1.1 wire form, for the trace.
#include <string>

#include "http/client.h"
#include "util/result.h"

namespace http {

// `request` as `transport` would send it, without sending anything and without its
// body: the request line, the header block and the empty line that ends it. A URL the
// client would refuse (CheckUsable) gives its reason instead.
util::Result<std::string> DumpRequestOut(const Request& request, const Transport& transport);

// The status line, the headers, an empty line and the whole body of `response`.
std::string DumpResponse(const Response& response);

}  // namespace http
