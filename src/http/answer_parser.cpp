#include "http/answer_parser.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/status.hpp>

#include "util/token_hiding.h"

namespace http {
namespace {

namespace beast_http = boost::beast::http;

std::string_view view(boost::beast::string_view text) { return std::string_view(text.data(), text.size()); }

}  // namespace

std::size_t AnswerParser::feed(std::string_view bytes, error_code& ec) {
  trailerStart_ = nullptr;
  const std::size_t used = put(boost::asio::const_buffer(bytes.data(), bytes.size()), ec);
  // The parser reads a trailer section only once its end is in the bytes (the first
  // blank line after the last chunk's line), done with it or refusing one of its fields.
  if (trailerStart_ != nullptr) {
    const std::size_t start = static_cast<std::size_t>(trailerStart_ - bytes.data());
    const std::size_t blankLine = bytes.find("\r\n\r\n", start - 2);
    trailerBytes_ = (blankLine == std::string_view::npos ? bytes.size() : blankLine + 4) - start;
  }
  return used;
}

std::string AnswerParser::proto() const {
  return "HTTP/" + std::to_string(version_ / 10) + "." + std::to_string(version_ % 10);
}

std::string AnswerParser::reason() const {
  if (!reason_.empty()) return reason_;
  return std::string(view(beast_http::obsolete_reason(static_cast<beast_http::status>(status_))));
}

void AnswerParser::on_response_impl(int code, boost::beast::string_view reason, int version, error_code&) {
  status_ = static_cast<unsigned>(code);  // three digits: the parser takes no other
  version_ = version;
  reason_ = std::string(view(reason));
}

void AnswerParser::on_field_impl(beast_http::field, boost::beast::string_view name, boost::beast::string_view value,
                                 error_code&) {
  if (headDone_) return;  // a trailer's field: kept apart from the head, and not delivered
  // The canonical form changes the case of letters: an access token the service echoed
  // as a name would come out of it spelled otherwise, past what the hiding of shown text
  // finds. It is hidden in the name as it came; no field the client acts on holds it.
  std::string received(view(name));
  util::HideAccessToken(received);
  fields_.emplace_back(CanonicalHeaderKey(received), std::string(view(value)));
}

void AnswerParser::on_header_impl(error_code&) {
  headDone_ = true;
  atChunkLine_ = chunked();  // a chunked body begins with a chunk's line
}

void AnswerParser::on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&) {
  if (length) body_->expect(*length);
}

std::size_t AnswerParser::on_body_impl(boost::beast::string_view bytes, error_code& ec) { return takeBody(bytes, ec); }

// `remain` counts the chunk's bytes not yet taken, these included.
std::size_t AnswerParser::on_chunk_body_impl(std::uint64_t remain, boost::beast::string_view bytes, error_code& ec) {
  const std::size_t taken = takeBody(bytes, ec);
  if (!ec && taken == remain) atChunkLine_ = crlfFirst_ = true;
  return taken;
}

// The parser calls this with a chunk's line whole (the last one only with the trailer
// section after it, which it then reads), `extensions` lying in the bytes fed.
void AnswerParser::on_chunk_header_impl(std::uint64_t size, boost::beast::string_view extensions, error_code&) {
  atChunkLine_ = false;
  if (size == 0) trailerStart_ = extensions.data() + extensions.size() + 2;
}

void AnswerParser::on_finish_impl(error_code& ec) {
  if (body_ == nullptr) return;  // an answer without a body, ended with its head
  if (util::Error err = body_->finish()) refuse(std::move(*err), ec);
}

std::size_t AnswerParser::takeBody(boost::beast::string_view bytes, error_code& ec) {
  if (util::Error err = body_->put(view(bytes))) {
    refuse(std::move(*err), ec);
    return 0;
  }
  return bytes.size();
}

void AnswerParser::refuse(std::string reason, error_code& ec) {
  refused_ = std::move(reason);
  ec = beast_http::error::body_limit;  // stops the parser; the reason is refused_
}

}  // namespace http
