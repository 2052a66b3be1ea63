/*
 * Builds the transport for plain URLs by handing DialPlain to NewExchangeTransport.
 */
#include "http/plain_transport.h"

#include "http/exchange.h"
#include "http/plain_connection.h"

namespace http {

std::unique_ptr<Transport> NewPlainTransport() { return NewExchangeTransport(DialPlain); }

}  // namespace http
