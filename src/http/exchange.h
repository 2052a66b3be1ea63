#pragma once
// One HTTP/1.1 exchange, written once for every connection: the request goes out as
// RequestHead writes it (the same bytes the trace's dump shows), the answer is read by
// ReadResponse, and the connection is closed when the exchange ends.
#include <memory>

#include "http/client.h"
#include "http/connection.h"

namespace http {

// Sends `request` (its url already parsed into `url`) over `connection` and reads the
// answer. The error is the reason alone.
util::Result<Response> Exchange(Connection& connection, const Url& url, const Request& request);

// A transport that opens a connection with `connect` for each exchange.
std::unique_ptr<Transport> NewExchangeTransport(Connector connect);

}  // namespace http
