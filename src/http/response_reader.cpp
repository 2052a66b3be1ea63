#include "http/response_reader.h"

#include <algorithm>
#include <boost/beast/http/error.hpp>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "http/answer_body.h"
#include "http/answer_parser.h"
#include "http/framing_limits.h"
#include "http/head_normaliser.h"
#include "http/headers.h"
#include "http/wire_headers.h"
#include "util/quote.h"

namespace http {
namespace {

namespace beast_http = boost::beast::http;
using boost::beast::error_code;

constexpr std::size_t kReadSize = 64 * 1024;

// The stream with the bytes read but not yet parsed in front of it, heads already in
// the form the parser takes.
class PendingBytes {
 public:
  explicit PendingBytes(ByteStream& stream) : stream_(stream) {}

  std::string_view view() const { return std::string_view(buffer_).substr(start_); }
  void consume(std::size_t count) {
    start_ += count;
    consumed_ += count;
  }
  // Bytes handed to the parser so far.
  std::size_t consumed() const { return consumed_; }
  bool receivedAny() const { return receivedAny_; }

  // Reads more; false at the end of the stream.
  util::Result<bool> fill() {
    if (start_ > 0) {
      buffer_.erase(0, start_);
      start_ = 0;
    }
    util::Result<std::size_t> got = stream_.Read(chunk_.get(), kReadSize);
    if (got.err) return util::Result<bool>::failure(*got.err);
    heads_.append(buffer_, std::string_view(chunk_.get(), got.value));
    if (heads_.passedHeadLimit()) return util::Result<bool>::failure(HeaderLimitText());
    receivedAny_ = receivedAny_ || got.value > 0;
    return {got.value > 0, std::nullopt};
  }

 private:
  ByteStream& stream_;
  std::unique_ptr<char[]> chunk_{new char[kReadSize]};
  std::string buffer_;
  HeadNormaliser heads_;
  std::size_t start_ = 0;
  std::size_t consumed_ = 0;
  bool receivedAny_ = false;
};

// The first line of what arrived, for an error about it.
std::string firstLine(std::string_view bytes) {
  std::string_view line = bytes.substr(0, std::min(bytes.find('\n'), std::size_t{200}));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return util::QuoteText(line);
}

bool isChunkError(const error_code& ec) {
  return ec == beast_http::error::bad_chunk || ec == beast_http::error::bad_chunk_extension;
}

// What bounds a body while it is read, beyond what the parser bounds itself: every byte
// received for the body counts against the body limit, and a chunked body's framing
// stays within the framing limits. The parser sets no limit on a chunk line or the
// trailer section, and takes neither before it is whole: until then their bytes wait in
// front of it.
class BodyWatch {
 public:
  BodyWatch(AnswerBody& answer, std::size_t headerBytesLeft) : answer_(answer), headerBytesLeft_(headerBytesLeft) {}

  // After the parser took `used` bytes, or stopped on `ec`.
  util::Error took(std::size_t used, const AnswerParser& parser, const error_code& ec) const {
    if (parser.refused()) return parser.refused();
    if (util::Error err = answer_.received(used)) return err;
    if (!ec && parser.is_done() && parser.trailerBytes() > headerBytesLeft_) return HeaderLimitText();
    return std::nullopt;
  }

  // The parser waits for more with `bytes` before it: a chunk line not yet ended, or
  // the last chunk's line and a trailer section not yet ended.
  util::Error waiting(std::string_view bytes) const {
    if (bytes.substr(0, 2) == "\r\n") bytes.remove_prefix(2);  // the end of the chunk before
    const std::size_t lineEnd = bytes.substr(0, kMaxFramingLineBytes).find("\r\n");
    if (lineEnd == std::string_view::npos) {
      if (bytes.size() >= kMaxFramingLineBytes) return FramingLineTooLongText();
      return std::nullopt;
    }
    if (bytes.size() - lineEnd - 2 > headerBytesLeft_) return HeaderLimitText();
    return std::nullopt;
  }

 private:
  AnswerBody& answer_;
  const std::size_t headerBytesLeft_;
};

// Feeds the parser until it is done with what it was asked for: the head, or with
// `body` the whole answer. Returns the error text, or nothing when done.
util::Error feed(AnswerParser& parser, PendingBytes& pending, const BodyWatch* body) {
  auto finished = [&] { return body == nullptr ? parser.is_header_done() : parser.is_done(); };
  while (!finished()) {
    error_code ec;
    const std::string_view bytes = pending.view();
    if (!bytes.empty()) {
      const std::size_t used = parser.feed(bytes, ec);
      pending.consume(used);
      if (body != nullptr) {
        if (util::Error err = body->took(used, parser, ec)) return err;
      }
      if (!ec) continue;
      if (ec != beast_http::error::need_more) {
        if (ec == beast_http::error::header_limit) {
          // In a trailer, the parser's own bound on a field folded over several lines.
          return parser.is_header_done() ? FramingLineTooLongText() : HeaderLimitText();
        }
        if (!parser.is_header_done()) return "malformed HTTP response " + firstLine(bytes) + ": " + ec.message();
        return isChunkError(ec) ? std::string("malformed chunked encoding") : ec.message();
      }
      if (body != nullptr) {
        if (util::Error err = body->waiting(pending.view())) return err;
      }
    }
    util::Result<bool> more = pending.fill();
    if (more.err) return more.err;
    if (more.value) continue;
    // The stream ended: that completes a body that runs to the end, and nothing else.
    if (!parser.is_header_done()) return std::string(pending.receivedAny() ? "unexpected EOF" : "EOF");
    parser.put_eof(ec);
    if (parser.refused()) return parser.refused();
    if (ec) return std::string("unexpected EOF");
  }
  return std::nullopt;
}

}  // namespace

util::Result<Response> ReadResponse(ByteStream& stream, std::string_view method) {
  PendingBytes pending(stream);
  // Interim answers (100 Continue and the like) come before the real one; each gets a
  // parser of its own, and all of them share one budget of header bytes with the real
  // one's head and trailer section.
  std::unique_ptr<AnswerParser> parser;
  for (;;) {
    parser = std::make_unique<AnswerParser>();
    parser->header_limit(static_cast<std::uint32_t>(kMaxHeaderBytes - pending.consumed()));
    // The parser's own limit would count the bytes on the wire, gzip or not: the body
    // limit is kept by the AnswerBody, on the body as delivered. (Written as the largest
    // value: this Boost compares lengths against an empty limit as if it were smaller.)
    parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    // The head alone first: whether and how the body is read depends on it.
    parser->eager(false);
    if (method == "HEAD") parser->skip(true);
    if (util::Error err = feed(*parser, pending, nullptr)) return util::Result<Response>::failure(*err);
    if (!IsInterimStatus(static_cast<int>(parser->status()))) break;
    if (pending.consumed() >= kMaxHeaderBytes) return util::Result<Response>::failure(HeaderLimitText());
  }

  Response response;
  response.proto = parser->proto();
  response.statusCode = static_cast<int>(parser->status());
  response.reasonPhrase = parser->reason();
  response.headers = parser->fields();
  // Nothing of a followed answer is wanted past its head: the connection is closed
  // with the body unread, however long the peer would go on sending it.
  if (FollowedLocation(method, response.statusCode, response.headers) != nullptr) {
    response.headers = DeliveredHeaders(response.headers, false);
    return {std::move(response), std::nullopt};
  }
  AnswerBody answer(response.headers);
  const BodyWatch watch(answer, kMaxHeaderBytes - std::min(kMaxHeaderBytes, pending.consumed()));
  parser->bodyTo(answer);
  parser->eager(true);
  response.bodyError = feed(*parser, pending, &watch);
  response.body = answer.take();
  response.headers = DeliveredHeaders(response.headers, answer.inflates());
  return {std::move(response), std::nullopt};
}

}  // namespace http
