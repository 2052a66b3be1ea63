#pragma once
// Reading one HTTP/1.x answer off a byte stream, for the transport that speaks plain
// HTTP over its own socket. Boost.Beast's parser does the framing.
#include <cstddef>
#include <string_view>

#include "http/client.h"
#include "http/framing_limits.h"
#include "util/result.h"

namespace http {

// Where an answer's bytes come from.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Reads up to `size` bytes; 0 at the end of the stream.
  virtual util::Result<std::size_t> Read(char* data, std::size_t size) = 0;
};

// Reads the answer to a `method` request: interim (1xx) answers are passed over, then
// the status line and headers (canonical names, in order) and the whole body by its
// framing (chunked, Content-Length, or up to the end of the stream), gzip undone as it
// arrives (answer_body.h). Fails when no complete head arrives; a body that cannot be
// read whole, or whose bytes or framing would pass their limits (body_limit.h,
// framing_limits.h), is kept as far as it came, with bodyError set.
util::Result<Response> ReadResponse(ByteStream& stream, std::string_view method);

}  // namespace http
