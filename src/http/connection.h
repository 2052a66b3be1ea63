#pragma once
// The byte streams an HTTP exchange runs over: a TCP socket of our own (plain_connection)
// or a TLS connection that libcurl made (curl_connection). Everything above the bytes,
// the request's writing and the answer's reading, is one code for both (exchange.h).
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "http/url.h"
#include "util/result.h"

namespace http {

// Where an answer's bytes come from.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Reads up to `size` bytes, waiting for at least one; 0 at the end of the stream.
  virtual util::Result<std::size_t> Read(char* data, std::size_t size) = 0;
};

// One open connection to the service; closed when destroyed.
class Connection : public ByteStream {
 public:
  // Sends all of `bytes`, or fails with the reason.
  virtual util::Error WriteAll(std::string_view bytes) = 0;
};

// Opens a connection to the host and port of `url`. The error is the reason alone.
using Connector = std::function<util::Result<std::unique_ptr<Connection>>(const Url& url)>;

}  // namespace http
