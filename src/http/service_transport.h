#pragma once
// The transport of the service calls: one exchange (exchange.h) over a TCP connection
// of our own for "http" URLs, over a TLS connection made by libcurl for "https" (loaded
// only when an https URL is met).
#include <memory>

#include "http/client.h"

namespace http {

// A transport for one call; making it never fails. libcurl is loaded by the first https
// exchange, so a missing or too old libcurl is that exchange's error, and the request
// can be shown before it.
std::unique_ptr<Transport> NewServiceTransport();

}  // namespace http
