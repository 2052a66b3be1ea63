#pragma once
// A TCP connection of our own, for "http" URLs: no library has to be loaded, so a call
// to a plain endpoint costs only the call itself.
#include <memory>

#include "http/connection.h"

namespace http {

// Connects to the URL's host and port (80 by default), trying each address in turn,
// within kConnectTimeout. Errors read "dial tcp <address>: ..." or "dial tcp: lookup ...".
util::Result<std::unique_ptr<Connection>> DialPlain(const Url& url);

}  // namespace http
