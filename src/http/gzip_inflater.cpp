#include "http/gzip_inflater.h"

#include <algorithm>
#include <limits>

#include "http/body_limit.h"

namespace http {
namespace {

constexpr uInt kOutSize = 64 * 1024;
constexpr int kGzipWindow = 15 + 16;  // the largest window, gzip wrapping only

}  // namespace

GzipInflater::GzipInflater() : out_(new char[kOutSize]) {}

GzipInflater::~GzipInflater() {
  if (started_) inflateEnd(&zs_);
}

util::Error GzipInflater::put(std::string_view compressed, std::string& body) {
  if (!started_) {
    if (inflateInit2(&zs_, kGzipWindow) != Z_OK) return std::string("gzip: cannot start inflating");
    started_ = true;
  }
  bool outputWaiting = false;
  while (!compressed.empty() || outputWaiting) {
    if (!inMember_) {
      inflateReset(&zs_);  // another member follows the one that ended
      inMember_ = true;
    }
    const uInt given = static_cast<uInt>(std::min<std::size_t>(compressed.size(), std::numeric_limits<uInt>::max()));
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs_.avail_in = given;
    zs_.next_out = reinterpret_cast<Bytef*>(out_.get());
    zs_.avail_out = kOutSize;
    const int rc = inflate(&zs_, Z_NO_FLUSH);
    compressed.remove_prefix(given - zs_.avail_in);
    if (!AppendWithinLimit(body, std::string_view(out_.get(), kOutSize - zs_.avail_out))) return BodyTooLargeText();
    // A full output buffer may have left inflated bytes inside zlib.
    outputWaiting = zs_.avail_out == 0;
    if (rc == Z_STREAM_END) {
      inMember_ = false;
      outputWaiting = false;
    } else if (rc == Z_BUF_ERROR) {
      break;  // no progress: everything given was taken and nothing is waiting
    } else if (rc != Z_OK) {
      return std::string("gzip: ") + (zs_.msg != nullptr ? zs_.msg : "invalid data");
    }
  }
  return std::nullopt;
}

util::Error GzipInflater::finish() const {
  if (inMember_) return std::string("unexpected EOF");
  return std::nullopt;
}

}  // namespace http
