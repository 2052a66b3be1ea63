/*
 * Chooses the exchange's connection by scheme: libcurl for "https", the plain dialer for any other
 * scheme.
 */
#include "http/service_transport.h"

#include "http/curl_connection.h"
#include "http/exchange.h"
#include "http/plain_connection.h"

namespace http {

std::unique_ptr<Transport> NewServiceTransport() {
  return NewExchangeTransport([](const Url& url) { return url.scheme == "https" ? ConnectWithCurl(url) : DialPlain(url); });
}

}  // namespace http
