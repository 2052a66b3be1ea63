#pragma once
// One HTTP/1.1 exchange, written once for every connection: the request goes out as
// RequestHead writes it, then its body; the answer is read by ReadResponse, and the
// connection is closed when the exchange ends. The trace's dump is written by the same
// RequestHead, for a copy without the body: for a request without a body it shows the
// bytes sent, and for a POST or PUT with one it shows "Content-Length: 0" where the
// wire has the body's length (dump.h).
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
