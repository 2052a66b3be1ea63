#pragma once
// gzip undone as the compressed bytes arrive, one member or several in a row, so that
// neither the compressed body nor more of the inflated one than the body limit allows
// is ever held.
#include <zlib.h>

#include <memory>
#include <string>
#include <string_view>

#include "util/result.h"

namespace http {

class GzipInflater {
 public:
  GzipInflater();
  ~GzipInflater();
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;

  // Inflates `compressed` onto the end of `body`, within the body limit. After an error
  // `body` keeps what was inflated before it, and nothing more is to be put.
  util::Error put(std::string_view compressed, std::string& body);

  // The compressed bytes have ended: an error when they stopped inside a member.
  util::Error finish() const;

 private:
  z_stream zs_{};
  bool started_ = false;   // zs_ is initialised
  bool inMember_ = false;  // bytes of a member have been taken, its end not yet
  std::unique_ptr<char[]> out_;
};

}  // namespace http
