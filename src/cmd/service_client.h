#pragma once
// The pure parts of the service client: URLs, path segments, request headers and the
// error text of an answer that is not the service's error record.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/client.h"
#include "util/result.h"

namespace quillmar {

// The URL of a call, joined with nothing added or removed: "<endpoint>/v1<path>"
// without a space GUID, "<endpoint>/v1/<guid><path>" with one.
std::string BuildServiceUrl(std::string_view serviceEndpoint, std::string_view spaceGuid, std::string_view path);

// A label or id as one path segment: every byte but A-Z, a-z, 0-9, "-", ".", "_" and
// "~" written as "%XX", and the dots too when the text is made only of dots (so "/",
// "?", "#", "%", a blank, "." and ".." all stay inside the one segment).
std::string EscapePathSegment(std::string_view labelOrId);

// Accept, Authorization (the token exactly as given, even empty), Accept-Language (the
// locale's first two letters, when there is a locale) and, with a body, Content-Type.
http::Headers ServiceRequestHeaders(const std::string& accessToken, const std::string& locale, bool hasBody);

// The body of a call: the caller's JSON text, or none.
std::optional<std::string> newRequestBody(const std::string* data);

// Answer headers left out of the "Unexpected response" error text.
const std::vector<std::string>& blacklist();

// "Name: v1, v2" for every answer header not in the blacklist (compared in canonical
// form), joined by "; "; the empty text when none is left.
std::string renderMeaningfulHeaders(const http::Headers& headers);

// Replaces the transports of the service calls (tests); an empty function restores them.
using TransportFactory = std::function<std::unique_ptr<http::Transport>()>;
void SetTransportFactoryForTesting(TransportFactory factory);

}  // namespace quillmar
