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

// Loads libcurl (once per process): the reason when it is missing or too old.
util::Error LoadCurl();

// Connects to `url` through libcurl (loaded first, if need be): TLS for "https", trusting
// the roots of ProcessTrustedRoots() alone; a plain TCP connection for "http". Neither a
// proxy nor the *_proxy variables are used. The error is libcurl's own text, such as
// "SSL certificate problem: ...".
util::Result<std::unique_ptr<Connection>> ConnectWithCurl(const Url& url);

}  // namespace http
