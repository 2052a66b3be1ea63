#pragma once
// Reading one HTTP/1.x answer off a byte stream, whichever connection carries it.
// Boost.Beast's parser does the framing (answer_parser.h).
#include <string_view>

#include "http/client.h"
#include "http/connection.h"
#include "http/framing_limits.h"
#include "util/result.h"

namespace http {

// Reads the answer to a `method` request: interim (1xx) answers are passed over, then
// the status line and headers (canonical names, in order) and the whole body by its
// framing (chunked, Content-Length, or up to the end of the stream), gzip undone as it
// arrives (answer_body.h). An answer that the client follows (FollowedLocation) ends
// with its head: its body is not read. Fails when no complete head arrives; a body that
// cannot be read whole, or whose bytes or framing would pass their limits (body_limit.h,
// framing_limits.h), is kept as far as it came, with bodyError set.
util::Result<Response> ReadResponse(ByteStream& stream, std::string_view method);

}  // namespace http
