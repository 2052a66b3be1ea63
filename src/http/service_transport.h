#pragma once
// The transport of the service calls: HTTP spoken directly for "http" URLs, libcurl
// for "https" (loaded only when an https URL is met).
#include <memory>
#include <string_view>

#include "http/client.h"
#include "util/result.h"

namespace http {

// A transport for a call that starts at `url`. When that is an https URL, libcurl is
// loaded now and a failure to load it is the error; a later redirect to https loads it
// then, and its failure is that exchange's error.
util::Result<std::unique_ptr<Transport>> NewServiceTransport(std::string_view url);

}  // namespace http
