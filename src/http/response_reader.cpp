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
#include "util/hidden_prefix.h"
#include "util/quote.h"

namespace http {
namespace {

namespace beast_http = boost::beast::http;
using boost::beast::error_code;

constexpr std::size_t kReadSize = 64 * 1024;

// The parser judges a status line only with 13 bytes in hand (the version, a blank, the
// code and the byte after it), even when a head ends before them.
constexpr std::size_t kStatusLineLookahead = 13;

// The stream with the bytes read but not yet parsed in front of it, heads already in
// the form the parser takes.
class PendingBytes {
 public:
  explicit PendingBytes(ByteStream& stream) : stream_(stream) {}

  std::string_view view() const { return std::string_view(buffer_).substr(start_); }
  void consume(std::size_t count) {
    start_ += count;
    consumed_ += count;
    searched_ -= std::min(searched_, count);
  }
  // Whether the bytes in front hold the blank line that ends a head (every line end is
  // CRLF by then).
  bool holdsHeadEnd() {
    const std::string_view bytes = view();
    if (bytes.find("\r\n\r\n", searched_ < 3 ? 0 : searched_ - 3) != std::string_view::npos) return true;
    searched_ = bytes.size();
    return false;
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
  std::size_t searched_ = 0;  // bytes in front already searched for a head's end
  bool receivedAny_ = false;
};

// How much of the first line an error about it quotes.
constexpr std::size_t kQuotedLineBytes = 200;

// The first line of what arrived, for an error about it.
std::string firstLine(std::string_view bytes) {
  std::string_view line = bytes.substr(0, bytes.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return util::QuoteText(util::HiddenPrefix(line, kQuotedLineBytes));
}

bool isChunkError(const error_code& ec) {
  return ec == beast_http::error::bad_chunk || ec == beast_http::error::bad_chunk_extension;
}

std::string malformedChunkedText() { return "malformed chunked encoding"; }

// What bounds a body while it is read, beyond what the parser bounds itself: every byte
// received for the body counts against the body limit, and a chunked body's framing
// stays within the framing limits. The parser sets no limit on a chunk line or the
// trailer section, and takes neither before it is whole: until then their bytes wait in
// front of it. A line is judged before the parser sees it, so that neither the parser's
// verdict on a line past the limit nor where the reads ended changes the outcome.
class BodyWatch {
 public:
  BodyWatch(AnswerBody& answer, std::size_t headerBytesLeft) : answer_(answer), headerBytesLeft_(headerBytesLeft) {}

  // Before `bytes` are fed, the parser being before a chunk's line: the CRLF that ends
  // the chunk before, when it comes first, must be one as far as it has come (the parser
  // looks at it only once two more bytes are in hand), and the line must end (with the
  // CR that the parser wants an LF after) early enough.
  static util::Error beforeChunkLine(std::string_view bytes, bool crlfFirst) {
    if (crlfFirst) {
      if (!std::string_view("\r\n").starts_with(bytes.substr(0, 2))) return malformedChunkedText();
      bytes.remove_prefix(std::min<std::size_t>(bytes.size(), 2));
    }
    const std::size_t most = kMaxFramingLineBytes - 2;
    if (bytes.size() >= most && bytes.substr(0, most).find('\r') == std::string_view::npos) {
      return FramingLineTooLongText();
    }
    return std::nullopt;
  }

  // The part of `bytes` to feed, the parser being within a body's data (not before a
  // chunk's line): up to the byte that passes the body limit, and none after it. The
  // parser hands all it is fed to the body at once, which would otherwise find a fault
  // in the bytes after that one (gzip that does not inflate) before the limit, or not,
  // as the reads fell.
  std::string_view dataStep(std::string_view bytes) const {
    return bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), answer_.receivable() + 1)));
  }

  // After the parser took `used` bytes, or stopped.
  util::Error took(std::size_t used, const AnswerParser& parser) const {
    if (parser.refused()) return parser.refused();
    if (util::Error err = answer_.received(used)) return err;
    if (parser.trailerBytes() > headerBytesLeft_) return HeaderLimitText();
    return std::nullopt;
  }

  // The parser waits for more with `bytes` before it: a chunk line not yet ended, or
  // the last chunk's line and a trailer section not yet ended.
  util::Error waiting(std::string_view bytes) const {
    if (bytes.substr(0, 2) == "\r\n") bytes.remove_prefix(2);  // the end of the chunk before
    const std::size_t lineEnd = bytes.find("\r\n");
    if (lineEnd != std::string_view::npos && bytes.size() - lineEnd - 2 > headerBytesLeft_) return HeaderLimitText();
    return std::nullopt;
  }

 private:
  AnswerBody& answer_;
  const std::size_t headerBytesLeft_;
};

// The error for the parser's code `ec`, which stopped it on `bytes` (a head is handed
// to it whole, so they begin with the head).
std::string parseError(const AnswerParser& parser, const error_code& ec, std::string_view bytes) {
  if (!parser.is_header_done()) {
    if (ec == beast_http::error::header_limit) return HeaderLimitText();
    return "malformed HTTP response " + firstLine(bytes) + ": " + ec.message();
  }
  // In a trailer, the parser's own bound on a field folded over several lines.
  if (ec == beast_http::error::header_limit) return FramingLineTooLongText();
  return isChunkError(ec) ? malformedChunkedText() : ec.message();
}

// Whether `line` (a status line with its line end) is one the parser refuses: it is
// handed over alone, as a head without fields.
util::Error checkStatusLine(std::string_view line, std::size_t budget) {
  const std::string head = std::string(line) + "\r\n";
  AnswerParser alone;
  alone.header_limit(static_cast<std::uint32_t>(budget));
  alone.eager(false);
  error_code ec;
  alone.feed(head, ec);
  if (!ec || ec == beast_http::error::need_more || ec == beast_http::error::header_limit) return std::nullopt;
  return parseError(alone, ec, head);
}

// Reads a head, `budget` bytes at most. The parser reads on when it has seen only part
// of a head, and then judges it by what it saw: so that where the reads ended never
// changes the outcome, it is handed a head only whole (up to its blank line, and no
// fewer bytes than it looks at), or once the budget is spent, or the stream has ended.
// A status line the parser refuses is refused as soon as it has come whole, since
// what follows it cannot mend it.
util::Error readHead(AnswerParser& parser, PendingBytes& pending, std::size_t budget) {
  bool ended = false;
  bool wantsMore = false;  // the parser was handed all there was, and waits for more
  bool statusLineChecked = false;
  for (;;) {
    const std::string_view bytes = pending.view();
    const bool whole =
        ended || bytes.size() > budget || (bytes.size() >= kStatusLineLookahead && pending.holdsHeadEnd());
    if (whole && !wantsMore) {
      if (bytes.empty()) return std::string(pending.receivedAny() ? "unexpected EOF" : "EOF");
      error_code ec;
      pending.consume(parser.feed(bytes, ec));
      if (parser.is_header_done()) return std::nullopt;
      if (ec && ec != beast_http::error::need_more) return parseError(parser, ec, bytes);
      if (ended) return std::string("unexpected EOF");
      wantsMore = true;
      continue;
    }
    if (!statusLineChecked) {
      const std::size_t lineEnd = bytes.find("\r\n");
      if (lineEnd != std::string_view::npos) {
        statusLineChecked = true;
        if (util::Error err = checkStatusLine(bytes.substr(0, lineEnd + 2), budget)) return err;
      }
    }
    util::Result<bool> more = pending.fill();
    if (more.err) return more.err;
    ended = !more.value;
    wantsMore = false;
  }
}

// Feeds the parser the body, up to the answer's end. Returns the error text, or
// nothing when the answer ended well.
util::Error readBody(AnswerParser& parser, PendingBytes& pending, const BodyWatch& watch) {
  while (!parser.is_done()) {
    error_code ec;
    std::string_view bytes = pending.view();
    if (!bytes.empty()) {
      if (parser.atChunkLine()) {
        if (util::Error err = BodyWatch::beforeChunkLine(bytes, parser.crlfBeforeChunkLine())) return err;
      } else {
        bytes = watch.dataStep(bytes);
      }
      const std::size_t used = parser.feed(bytes, ec);
      pending.consume(used);
      if (util::Error err = watch.took(used, parser)) return err;
      if (!ec) continue;
      if (ec != beast_http::error::need_more) return parseError(parser, ec, bytes);
      if (util::Error err = watch.waiting(pending.view())) return err;
    }
    util::Result<bool> more = pending.fill();
    if (more.err) return more.err;
    if (more.value) continue;
    // The stream ended: that completes a body that runs to the end, and nothing else.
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
    // One step at a time: the head alone first, since whether and how the body is read
    // depends on it.
    parser->eager(false);
    if (method == "HEAD") parser->skip(true);
    if (util::Error err = readHead(*parser, pending, kMaxHeaderBytes - pending.consumed())) {
      return util::Result<Response>::failure(*err);
    }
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
  // One step at a time (a chunk's line, or what there is of its bytes), so that each
  // chunk line is judged before the parser sees it.
  response.bodyError = readBody(*parser, pending, watch);
  response.body = answer.take();
  response.headers = DeliveredHeaders(response.headers, answer.inflates());
  return {std::move(response), std::nullopt};
}

}  // namespace http
