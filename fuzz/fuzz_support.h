#pragma once
// Shared pieces of the fuzz targets: input slicing, a silent terminal, output capture
// and a check that turns a broken property into a crash libFuzzer records.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal.h"
#include "util/output.h"

namespace fuzz_support {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits `text` at every `separator`; n separators give n + 1 pieces (empty ones kept).
inline std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// A terminal whose lines go nowhere: the targets exercise the formatting, not the tty.
class SilentUi : public terminal::UI {
 protected:
  void writeLine(std::string_view) override {}
};

// Keeps what the code under test writes to standard output and error out of the
// fuzzer's log, for one input. What it allocates is freed with it, so libFuzzer's
// per-input leak check sees balanced allocations.
class CapturedStreams {
 public:
  CapturedStreams() { util::CaptureStandardStreamsForTesting(&out_, &err_); }
  ~CapturedStreams() { util::CaptureStandardStreamsForTesting(nullptr, nullptr); }
  CapturedStreams(const CapturedStreams&) = delete;
  CapturedStreams& operator=(const CapturedStreams&) = delete;
  const std::string& Err() const { return err_; }

 private:
  std::string out_;
  std::string err_;
};

// A violated property: report it and abort so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* property, std::string_view detail) {
  std::fprintf(stderr, "property violated: %s\n  %.*s\n", property, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace fuzz_support
