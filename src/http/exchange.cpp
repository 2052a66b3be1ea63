/*
 * Carries out one request and answer over any Connection. The request head and body are written as
 * one piece, and then the answer is read. The transport opens a fresh connection for each round
 * trip.
 */
#include "http/exchange.h"

#include <string>
#include <utility>

#include "http/response_reader.h"
#include "http/wire_headers.h"

namespace http {
namespace {

class ExchangeTransport final : public Transport {
 public:
  explicit ExchangeTransport(Connector connect) : connect_(std::move(connect)) {}

  util::Result<Response> roundTrip(const Url& url, const Request& request) override {
    util::Result<std::unique_ptr<Connection>> connection = connect_(url);
    if (connection.err) return util::Result<Response>::failure(*connection.err);
    // The connection lives only in this scope, so it is closed once the answer has been read or
    // the exchange fails.
    return Exchange(*connection.value, url, request);
  }

 private:
  Connector connect_;
};

}  // namespace

util::Result<Response> Exchange(Connection& connection, const Url& url, const Request& request) {
  // Head and body go into one buffer, so WriteAll is called once.
  std::string bytes = RequestHead(request.method, url, WireHeaderBlock(url, request));
  if (request.body) bytes += *request.body;
  if (util::Error err = connection.WriteAll(bytes)) return util::Result<Response>::failure(*err);
  return ReadResponse(connection, request.method);
}

std::unique_ptr<Transport> NewExchangeTransport(Connector connect) {
  return std::make_unique<ExchangeTransport>(std::move(connect));
}

}  // namespace http
