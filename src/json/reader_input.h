#pragma once
// Prepares a body for the RapidJSON syntax reader where that reader departs from the
// JSON rules the service's answers are read by:
// - it takes a NUL byte for the end of the input, so the input is cut before the first
//   NUL and the cut is reported (no well-formed body holds one);
// - it refuses a \u escape of an unpaired surrogate, which must read as U+FFFD, so such
//   an escape is rewritten as \ufffd;
// - it refuses well-formed numbers beyond the range of a double, so such a number is
//   rewritten as a stand-in of the same length that no integer field accepts either
//   ("0e000..."), while error texts quote the original.
// Every rewrite keeps the length, so offsets into the prepared text are offsets into
// the body.
#include <cstddef>
#include <string>
#include <string_view>

namespace json {

class ReaderInput {
 public:
  explicit ReaderInput(std::string_view body);
  ReaderInput(const ReaderInput&) = delete;
  ReaderInput& operator=(const ReaderInput&) = delete;

  // What the syntax reader reads.
  std::string_view text() const { return repaired_ ? std::string_view(storage_) : text_; }
  // True when the body holds a NUL byte at text().size().
  bool cutAtNul() const { return cutAtNul_; }

 private:
  std::size_t scanString(std::size_t i);
  std::size_t scanNumber(std::size_t i);
  char* writable();

  std::string_view text_;
  std::string storage_;
  bool repaired_ = false;
  bool cutAtNul_ = false;
};

}  // namespace json
