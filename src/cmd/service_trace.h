#pragma once
// What the trace shows of a service call: the request with its token hidden, as a curl
// command line for reading (not always valid shell: quotes are not escaped).
#include <string>
#include <string_view>

#include "http/client.h"

namespace quillmar {

// What the Authorization header shows in the trace.
inline constexpr const char* kPrivateDataPlaceholder = "[PRIVATE DATA HIDDEN]";

// Replaces the access token in `text` by the placeholder wherever it appears: the
// whole value ("bearer XYZ") and, for a bearer token, its credentials alone ("XYZ"),
// since a service may echo either. An empty token hides nothing.
void hideAccessToken(std::string& text, std::string_view token);

// A copy for the trace alone: same method and URL, no body, the same headers except
// Authorization, whose one value is the placeholder. Without Authorization, unchanged.
http::Request sanitize(const http::Request& req);

// "-H 'Name: value'" for every header value of the sanitised request, joined by blanks.
std::string getHeadersForCurl(const http::Request& req);

// "curl -s -L -X <method> <headers> <--data 'body' or nothing> <url>", a password in
// the URL shown as "***".
std::string CurlCommandLine(const http::Request& req);

}  // namespace quillmar
