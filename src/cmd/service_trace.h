#pragma once
// What the trace shows of a service call: the request with its token hidden, as a curl
// command line for reading (not always valid shell: quotes are not escaped).
#include <string>

#include "http/client.h"

namespace quillmar {

// A copy for the trace alone: same method and URL, no body, the same headers except
// Authorization, whose one value is util::kPrivateDataPlaceholder (util/token_hiding.h),
// whatever the token. Without Authorization, unchanged.
http::Request sanitize(const http::Request& req);

// "-H 'Name: value'" for every header value of the sanitised request, joined by blanks.
std::string getHeadersForCurl(const http::Request& req);

// "curl -s -L -X <method> <headers> <--data 'body' or nothing> <url>", a password in
// the URL shown as "***".
std::string CurlCommandLine(const http::Request& req);

}  // namespace quillmar
