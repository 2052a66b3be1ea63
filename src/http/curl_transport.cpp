/*
 * Builds the https transport: libcurl is loaded first, then each exchange runs over a
 * ConnectWithCurl connection.
 */
#include "http/curl_transport.h"

#include "http/curl_connection.h"
#include "http/exchange.h"

namespace http {

util::Result<std::unique_ptr<Transport>> NewCurlTransport() {
  if (util::Error err = LoadCurl()) return util::Result<std::unique_ptr<Transport>>::failure(*err);
  return {NewExchangeTransport(ConnectWithCurl), std::nullopt};
}

}  // namespace http
