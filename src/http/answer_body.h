#pragma once
// An answer's body as the reader takes it in, over either connection: the bytes as sent
// (their framing undone) are inflated when the answer is gzip, and held within the body
// limit (body_limit.h). Every byte received for the body, framing included, is also
// counted against that limit, so that an answer that delivers little or nothing for
// what it sends (chunks that are nearly all framing, an endless run of empty gzip
// members) ends all the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "http/gzip_inflater.h"
#include "http/headers.h"
#include "util/result.h"

namespace http {

class AnswerBody {
 public:
  // The body of an answer with `head`: inflated when its Content-Encoding is the one
  // the client offers.
  explicit AnswerBody(const Headers& head);

  // Whether the body is inflated, so that the headers delivered no longer say gzip.
  bool inflates() const { return inflater_ != nullptr; }

  // `count` more bytes arrived for the body as it is sent, framing included: an error
  // once they pass the body limit.
  util::Error received(std::uint64_t count);
  // How many more bytes may arrive for the body before they pass the body limit.
  std::uint64_t receivable() const;

  // Makes room for a body announced at `length` bytes, within reason (the length is only
  // the peer's word) and only when the bytes are held as they come.
  void expect(std::uint64_t length);

  // The next bytes of the body as sent. After an error nothing more is to be put.
  util::Error put(std::string_view bytes);

  // The body has ended: an error when it stopped inside a gzip member.
  util::Error finish() const;

  // The body as delivered, so far.
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
  std::unique_ptr<GzipInflater> inflater_;  // only for a gzip answer
  std::uint64_t received_ = 0;
};

}  // namespace http
