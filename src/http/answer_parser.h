#pragma once
// One HTTP/1.x answer parsed by Boost.Beast's basic_parser, with the head kept in our
// own Headers: a field is held like any other whatever its length (Beast's own message
// store holds at most 64 KiB a field, and throws past that), within the head budget
// that the reader sets (header_limit). The body's bytes go to an AnswerBody; where a
// chunked body's framing lies is told to the reader, which bounds it.
//
// Nothing in here throws on what the peer sends: bytes go in through the one put()
// that takes a single buffer, which copies nothing; the store is ours; and allocation
// failures end the run (util/process.h).
#include <boost/beast/http/basic_parser.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "http/answer_body.h"
#include "http/headers.h"
#include "util/result.h"

namespace http {

class AnswerParser final : public boost::beast::http::basic_parser<false> {
 public:
  using error_code = boost::beast::error_code;

  // Hands `bytes` to the parser; returns how many it took.
  std::size_t feed(std::string_view bytes, error_code& ec);

  unsigned status() const { return status_; }
  // "HTTP/1.0" or "HTTP/1.1".
  std::string proto() const;
  // As sent; the usual text of the status stands in for an empty one.
  std::string reason() const;
  // The head's fields, names in canonical form, in the order received. A chunked
  // body's trailer fields are not among them.
  const Headers& fields() const { return fields_; }

  // Where the body goes: set once the head is read, before the body is fed.
  void bodyTo(AnswerBody& body) { body_ = &body; }
  // Why this side stopped the parser (a chunk line too long, the body past its limit,
  // gzip that does not inflate): the parser's own code would not say.
  const util::Error& refused() const { return refused_; }
  // Whether the parser, fed one step at a time (eager(false)), is now before a chunk's
  // line, and whether the CRLF that ends the chunk before comes first.
  bool atChunkLine() const { return atChunkLine_; }
  bool crlfBeforeChunkLine() const { return crlfFirst_; }
  // Once the parser has read the last chunk's line and found the trailer section's
  // end: that section's bytes, its ending line included.
  std::size_t trailerBytes() const { return trailerBytes_; }

 private:
  void on_request_impl(boost::beast::http::verb, boost::beast::string_view, boost::beast::string_view, int,
                       error_code&) override {}  // a response parser is never handed a request line
  void on_response_impl(int code, boost::beast::string_view reason, int version, error_code& ec) override;
  void on_field_impl(boost::beast::http::field, boost::beast::string_view name, boost::beast::string_view value,
                     error_code& ec) override;
  void on_header_impl(error_code& ec) override;
  void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code& ec) override;
  std::size_t on_body_impl(boost::beast::string_view bytes, error_code& ec) override;
  void on_chunk_header_impl(std::uint64_t size, boost::beast::string_view extensions, error_code& ec) override;
  std::size_t on_chunk_body_impl(std::uint64_t remain, boost::beast::string_view bytes, error_code& ec) override;
  void on_finish_impl(error_code& ec) override;

  std::size_t takeBody(boost::beast::string_view bytes, error_code& ec);
  void refuse(std::string reason, error_code& ec);

  unsigned status_ = 0;
  int version_ = 11;
  std::string reason_;
  Headers fields_;
  bool headDone_ = false;  // fields after this are the trailer's
  AnswerBody* body_ = nullptr;
  util::Error refused_;
  bool atChunkLine_ = false;
  bool crlfFirst_ = false;
  const char* trailerStart_ = nullptr;  // in the bytes fed last, once the last chunk's line is read
  std::size_t trailerBytes_ = 0;
};

}  // namespace http
