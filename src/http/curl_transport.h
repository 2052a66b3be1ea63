#pragma once
// Exchanges over connections that libcurl makes (curl_connection.h): TLS for "https".
#include <memory>

#include "http/client.h"
#include "util/result.h"

namespace http {

// Loads libcurl (once per process) and makes a transport; fails with a clear text when
// the library is missing or too old.
util::Result<std::unique_ptr<Transport>> NewCurlTransport();

}  // namespace http
