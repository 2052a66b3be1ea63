#pragma once
// The transport that speaks HTTP through the system's libcurl, loaded on first use so
// that runs which never call the service do not pay for loading it.
#include <memory>

#include "http/client.h"
#include "util/result.h"

namespace http {

// Loads libcurl (once per process) and makes a transport; fails with a clear text when
// the library is missing or too old.
util::Result<std::unique_ptr<Transport>> NewCurlTransport();

// Whether libcurl has been loaded into this process (start-up cost checks).
bool CurlLoaded();

}  // namespace http
