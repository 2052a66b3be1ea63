#include "http/answer_body.h"

#include <algorithm>

#include "http/body_limit.h"
#include "http/wire_headers.h"

namespace http {
namespace {

// The most room made for a body before its bytes have arrived.
constexpr std::uint64_t kMaxReserve = 16 * 1024 * 1024;

}  // namespace

AnswerBody::AnswerBody(const Headers& head) {
  const std::string* encoding = FindHeader(head, "Content-Encoding");
  if (encoding != nullptr && IsGzip(*encoding)) inflater_ = std::make_unique<GzipInflater>();
}

util::Error AnswerBody::received(std::uint64_t count) {
  received_ += count;
  if (received_ > kMaxBodyBytes) return BodyTooLargeText();
  return std::nullopt;
}

std::uint64_t AnswerBody::receivable() const { return kMaxBodyBytes - std::min<std::uint64_t>(received_, kMaxBodyBytes); }

void AnswerBody::expect(std::uint64_t length) {
  // A compressed length says little of the inflated one.
  if (!inflater_) bytes_.reserve(static_cast<std::size_t>(std::min(length, kMaxReserve)));
}

util::Error AnswerBody::put(std::string_view bytes) {
  if (inflater_) return inflater_->put(bytes, bytes_);
  if (!AppendWithinLimit(bytes_, bytes)) return BodyTooLargeText();
  return std::nullopt;
}

util::Error AnswerBody::finish() const {
  if (inflater_) return inflater_->finish();
  return std::nullopt;
}

}  // namespace http
