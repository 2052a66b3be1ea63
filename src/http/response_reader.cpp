#include "http/response_reader.h"

#include <algorithm>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "http/body_limit.h"
#include "http/gzip_inflater.h"
#include "http/head_normaliser.h"
#include "http/headers.h"
#include "http/wire_headers.h"
#include "util/quote.h"

namespace http {
namespace {

namespace beast_http = boost::beast::http;
using boost::system::error_code;

constexpr std::size_t kReadSize = 64 * 1024;
// The most room made for a body before its bytes have arrived: a Content-Length is
// only the peer's word.
constexpr std::uint64_t kMaxReserve = 16 * 1024 * 1024;

// A body read into a std::string within the body limit, gzip undone as it arrives,
// with room made up front only within reason.
struct AnswerBody {
  struct value_type {
    std::string bytes;
    bool gzipped = false;  // set once the head is read
    util::Error refused;   // why the reader stopped taking bytes
  };

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(beast_http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    // Called when the body begins, after the head (the reader itself is made with the parser).
    void init(const boost::optional<std::uint64_t>& length, error_code& ec) {
      if (body_.gzipped) {
        inflater_ = std::make_unique<GzipInflater>();  // a compressed length says little of the inflated one
      } else if (length) {
        body_.bytes.reserve(static_cast<std::size_t>(std::min(*length, kMaxReserve)));
      }
      ec = {};
    }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, error_code& ec) {
      std::size_t taken = 0;
      ec = {};
      for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
           ++it) {
        boost::asio::const_buffer piece = *it;
        const std::string_view bytes(static_cast<const char*>(piece.data()), piece.size());
        util::Error err;
        if (inflater_) {
          err = inflater_->put(bytes, body_.bytes);
        } else if (!AppendWithinLimit(body_.bytes, bytes)) {
          err = BodyTooLargeText();
        }
        if (err) return refuse(std::move(*err), ec, taken);
        taken += piece.size();
      }
      return taken;
    }

    void finish(error_code& ec) {
      ec = {};
      if (!inflater_) return;
      if (util::Error err = inflater_->finish()) refuse(std::move(*err), ec, 0);
    }

   private:
    std::size_t refuse(std::string reason, error_code& ec, std::size_t taken) {
      body_.refused = std::move(reason);
      ec = beast_http::error::body_limit;  // stops the parser; the reason is the reader's own
      return taken;
    }

    value_type& body_;
    std::unique_ptr<GzipInflater> inflater_;
  };
};

using Parser = beast_http::response_parser<AnswerBody>;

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

std::string headerLimitText() {
  return "net/http: server response headers exceeded " + std::to_string(kMaxHeaderBytes) + " bytes; aborted";
}

bool isChunkError(const error_code& ec) {
  return ec == beast_http::error::bad_chunk || ec == beast_http::error::bad_chunk_extension;
}

// Feeds the parser until it is done with what it was asked for (the head, or the whole
// message). Returns the error text, or nothing when done.
util::Error feed(Parser& parser, PendingBytes& pending, bool headOnly) {
  auto finished = [&] { return headOnly ? parser.is_header_done() : parser.is_done(); };
  while (!finished()) {
    error_code ec;
    const std::string_view bytes = pending.view();
    if (!bytes.empty()) {
      const std::size_t used = parser.put(boost::asio::const_buffer(bytes.data(), bytes.size()), ec);
      pending.consume(used);
      if (!ec) continue;
      if (ec != beast_http::error::need_more) {
        if (ec == beast_http::error::header_limit) return headerLimitText();
        if (!parser.is_header_done()) return "malformed HTTP response " + firstLine(bytes) + ": " + ec.message();
        return isChunkError(ec) ? std::string("malformed chunked encoding") : ec.message();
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
  std::size_t headerBudget = kMaxHeaderBytes;
  // Interim answers (100 Continue and the like) come before the real one; each gets a
  // parser of its own, and all of them share one budget of header bytes.
  std::unique_ptr<Parser> parser;
  for (;;) {
    parser = std::make_unique<Parser>();
    parser->header_limit(static_cast<std::uint32_t>(headerBudget));
    // The parser's own limit would count the bytes on the wire, gzip or not: the body
    // limit is kept by the reader, on the body as delivered. (Written as the largest
    // value: this Boost compares lengths against an empty limit as if it were smaller.)
    parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    // The head alone first, so that its fields are taken before a trailer adds to them.
    parser->eager(false);
    if (method == "HEAD") parser->skip(true);
    const std::size_t before = pending.consumed();
    if (util::Error err = feed(*parser, pending, true)) return util::Result<Response>::failure(*err);
    const int status = parser->get().result_int();
    if (!IsInterimStatus(status)) break;
    headerBudget -= std::min(headerBudget, pending.consumed() - before);
    if (headerBudget == 0) return util::Result<Response>::failure(headerLimitText());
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
  const std::string* encoding = FindHeader(response.headers, "Content-Encoding");
  const bool gzipped = encoding != nullptr && IsGzip(*encoding);
  AnswerBody::value_type& body = parser->get().body();
  body.gzipped = gzipped;
  parser->eager(true);
  response.bodyError = feed(*parser, pending, false);
  // When the reader stopped the parser, its reason says what the parser's code cannot.
  if (body.refused) response.bodyError = std::move(body.refused);
  response.body = std::move(body.bytes);
  response.headers = DeliveredHeaders(response.headers, gzipped);
  return {std::move(response), std::nullopt};
}

}  // namespace http
