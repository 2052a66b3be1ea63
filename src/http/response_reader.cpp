#include "http/response_reader.h"

#include <algorithm>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "http/answer_body.h"
#include "http/framing_limits.h"
#include "http/head_normaliser.h"
#include "http/headers.h"
#include "http/wire_headers.h"
#include "util/quote.h"

namespace http {
namespace {

namespace beast_http = boost::beast::http;
using boost::system::error_code;

constexpr std::size_t kReadSize = 64 * 1024;

// The parser's body type: the bytes go to the AnswerBody made once the head is read.
struct ParsedBody {
  struct value_type {
    AnswerBody* answer = nullptr;  // set once the head is read
    util::Error refused;           // why the reader stopped taking bytes
  };

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(beast_http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    // Called when the body begins, after the head (the reader itself is made with the parser).
    void init(const boost::optional<std::uint64_t>& length, error_code& ec) {
      ec = {};
      if (length) body_.answer->expect(*length);
    }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, error_code& ec) {
      std::size_t taken = 0;
      ec = {};
      for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
           ++it) {
        boost::asio::const_buffer piece = *it;
        if (util::Error err = body_.answer->put(std::string_view(static_cast<const char*>(piece.data()), piece.size()))) {
          return refuse(std::move(*err), ec, taken);
        }
        taken += piece.size();
      }
      return taken;
    }

    // Also called, with no answer set yet, for an answer that has no body at all.
    void finish(error_code& ec) {
      ec = {};
      if (body_.answer == nullptr) return;
      if (util::Error err = body_.answer->finish()) refuse(std::move(*err), ec, 0);
    }

   private:
    std::size_t refuse(std::string reason, error_code& ec, std::size_t taken) {
      body_.refused = std::move(reason);
      ec = beast_http::error::body_limit;  // stops the parser; the reason is the reader's own
      return taken;
    }

    value_type& body_;
  };
};

using Parser = beast_http::response_parser<ParsedBody>;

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

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// What is bounded while a body is read, beyond what the parser bounds itself: every
// byte received for the body counts against the body limit, and a chunked body's
// framing stays within the framing limits. The parser sets no limit on a chunk line or
// the trailer section, and takes neither before it is whole: until then their bytes
// wait in front of it.
class BodyWatch {
 public:
  BodyWatch(AnswerBody& answer, std::size_t headerBytesLeft) : answer_(answer), headerBytesLeft_(headerBytesLeft) {}
  BodyWatch(const BodyWatch&) = delete;
  BodyWatch& operator=(const BodyWatch&) = delete;

  // Before the body's first byte reaches the parser.
  void attach(Parser& parser) { parser.on_chunk_header(onChunkHeader_); }

  // Before `bytes` are handed to the parser.
  void putting(std::string_view bytes) {
    putStart_ = bytes.data();
    trailerStart_ = nullptr;
  }

  // After the parser took the first `used` of the bytes put, or stopped on `ec`.
  util::Error took(std::size_t used, const Parser& parser, const error_code& ec) {
    if (refused_) return refused_;
    if (util::Error err = answer_.received(used)) return err;
    if (!ec && parser.is_done() && trailerStart_ != nullptr &&
        static_cast<std::size_t>(putStart_ + used - trailerStart_) > headerBytesLeft_) {
      return HeaderLimitText();
    }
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
  // The parser has read a chunk's line whole (the last one only with the trailer
  // section after it): `extensions` lies in the bytes put, right after the size's digits.
  void chunkHeader(std::uint64_t size, boost::beast::string_view extensions, error_code& ec) {
    const char* digits = extensions.data();
    while (digits > putStart_ && isHexDigit(digits[-1])) --digits;
    const std::size_t line = static_cast<std::size_t>(extensions.data() - digits) + extensions.size() + 2;
    if (line >= kMaxFramingLineBytes) {
      refused_ = FramingLineTooLongText();
      ec = beast_http::error::bad_chunk_extension;
      return;
    }
    if (size == 0) trailerStart_ = extensions.data() + extensions.size() + 2;
  }

  AnswerBody& answer_;
  const std::size_t headerBytesLeft_;
  std::function<void(std::uint64_t, boost::beast::string_view, error_code&)> onChunkHeader_ =
      [this](std::uint64_t size, boost::beast::string_view extensions, error_code& ec) {
        chunkHeader(size, extensions, ec);
      };
  const char* putStart_ = nullptr;
  const char* trailerStart_ = nullptr;  // in the bytes put last, once the last chunk's line is read
  util::Error refused_;
};

// Feeds the parser until it is done with what it was asked for: the head, or with
// `body` the whole message. Returns the error text, or nothing when done.
util::Error feed(Parser& parser, PendingBytes& pending, BodyWatch* body) {
  auto finished = [&] { return body == nullptr ? parser.is_header_done() : parser.is_done(); };
  while (!finished()) {
    error_code ec;
    const std::string_view bytes = pending.view();
    if (!bytes.empty()) {
      if (body != nullptr) body->putting(bytes);
      const std::size_t used = parser.put(boost::asio::const_buffer(bytes.data(), bytes.size()), ec);
      pending.consume(used);
      if (body != nullptr) {
        if (util::Error err = body->took(used, parser, ec)) return err;
      }
      if (!ec) continue;
      if (ec != beast_http::error::need_more) {
        if (ec == beast_http::error::header_limit) return HeaderLimitText();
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
    if (ec) return std::string("unexpected EOF");
  }
  return std::nullopt;
}

std::string protoOf(unsigned version) {
  return "HTTP/" + std::to_string(version / 10) + "." + std::to_string(version % 10);
}

}  // namespace

util::Result<Response> ReadResponse(ByteStream& stream, std::string_view method) {
  PendingBytes pending(stream);
  // Interim answers (100 Continue and the like) come before the real one; each gets a
  // parser of its own, and all of them share one budget of header bytes with the real
  // one's head and trailer section.
  std::unique_ptr<Parser> parser;
  for (;;) {
    parser = std::make_unique<Parser>();
    parser->header_limit(static_cast<std::uint32_t>(kMaxHeaderBytes - pending.consumed()));
    // The parser's own limit would count the bytes on the wire, gzip or not: the body
    // limit is kept by the AnswerBody, on the body as delivered. (Written as the largest
    // value: this Boost compares lengths against an empty limit as if it were smaller.)
    parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    // The head alone first, so that its fields are taken before a trailer adds to them.
    parser->eager(false);
    if (method == "HEAD") parser->skip(true);
    if (util::Error err = feed(*parser, pending, nullptr)) return util::Result<Response>::failure(*err);
    if (!IsInterimStatus(parser->get().result_int())) break;
    if (pending.consumed() >= kMaxHeaderBytes) return util::Result<Response>::failure(HeaderLimitText());
  }

  Response response;
  const auto& head = parser->get();
  response.proto = protoOf(head.version());
  response.statusCode = head.result_int();
  response.reasonPhrase = std::string(head.reason());
  for (const auto& field : head) {
    response.headers.emplace_back(CanonicalHeaderKey(std::string_view(field.name_string().data(), field.name_string().size())),
                                  std::string(field.value()));
  }
  AnswerBody answer(response.headers);
  BodyWatch watch(answer, kMaxHeaderBytes - std::min(kMaxHeaderBytes, pending.consumed()));
  ParsedBody::value_type& body = parser->get().body();
  body.answer = &answer;
  watch.attach(*parser);
  parser->eager(true);
  response.bodyError = feed(*parser, pending, &watch);
  // When the reader stopped the parser, its reason says what the parser's code cannot.
  if (body.refused) response.bodyError = std::move(body.refused);
  response.body = answer.take();
  response.headers = DeliveredHeaders(response.headers, answer.inflates());
  return {std::move(response), std::nullopt};
}

}  // namespace http
