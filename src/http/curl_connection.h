#pragma once
// The TLS connection of https calls, made by the system's libcurl: it looks the name
// up, connects, does the TLS handshake and checks the certificate and the host name,
// and then only carries bytes. HTTP itself is spoken by the exchange (exchange.h), as
// over a plain connection. libcurl is loaded on first use, so that runs which never
// make an https call do not pay for loading it.
#include <memory>

#include "http/connection.h"
#include "util/result.h"

namespace http {

// Connects to the https `url` through libcurl (loaded first, once per process), trusting
// the roots of ProcessTrustedRoots() alone. Neither a proxy nor the *_proxy variables are
// used. The error is libcurl's own text, such as "SSL certificate problem: ...", or why
// libcurl could not be loaded or the roots could not be read.
util::Result<std::unique_ptr<Connection>> ConnectWithCurl(const Url& url);

}  // namespace http
