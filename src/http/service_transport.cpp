#include "http/service_transport.h"

#include "http/curl_transport.h"
#include "http/plain_transport.h"
#include "http/wire_headers.h"

namespace http {
namespace {

class ServiceTransport final : public Transport {
 public:
  // Both transports send the same block.
  Headers wireHeaders(const Url& url, const Request& request) const override { return WireHeaderBlock(url, request); }

  util::Result<Response> roundTrip(const Url& url, const Request& request) override {
    if (url.scheme != "https") return plain_->roundTrip(url, request);
    if (!secure_) {
      util::Result<std::unique_ptr<Transport>> curl = NewCurlTransport();
      if (curl.err) return util::Result<Response>::failure(*curl.err);
      secure_ = std::move(curl.value);
    }
    return secure_->roundTrip(url, request);
  }

 private:
  std::unique_ptr<Transport> plain_ = NewPlainTransport();
  std::unique_ptr<Transport> secure_;
};

}  // namespace

std::unique_ptr<Transport> NewServiceTransport() { return std::make_unique<ServiceTransport>(); }

}  // namespace http
