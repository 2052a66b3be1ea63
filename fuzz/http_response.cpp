// What a service sends back, over either connection: the head, the body's framing and
// gzip. Input: one byte choosing the method and how the reads are split, then the
// answer's bytes. The answer is read three times: in one read, in pieces of one size,
// and in pieces of sizes that vary as TCP segments and TLS records do. How the bytes
// were split into reads must never change any part of the outcome: the error or the
// status line, the headers, the body and the body's error, each as text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "http/head_normaliser.h"
#include "http/headers.h"
#include "http/response_reader.h"

namespace {

// Hands the bytes over in reads of the given sizes, taken in turn.
class PiecewiseStream : public http::ByteStream {
 public:
  PiecewiseStream(std::string_view bytes, std::vector<std::size_t> pieces)
      : bytes_(bytes), pieces_(std::move(pieces)) {}
  util::Result<std::size_t> Read(char* data, std::size_t size) override {
    const std::size_t n = std::min({size, pieces_[turn_++ % pieces_.size()], bytes_.size()});
    bytes_.copy(data, n);
    bytes_.remove_prefix(n);
    return {n, std::nullopt};
  }

 private:
  std::string_view bytes_;
  std::vector<std::size_t> pieces_;
  std::size_t turn_ = 0;
};

// Read sizes from a few bytes to a whole TLS record (16 KiB), in an order fixed by `seed`.
std::vector<std::size_t> unevenPieces(std::uint8_t seed) {
  std::uint32_t state = 0x9e3779b9u ^ seed;
  std::vector<std::size_t> pieces;
  for (int i = 0; i < 61; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    pieces.push_back(1 + state % (i % 2 == 0 ? 16 : 16384));
  }
  return pieces;
}

// Everything a caller sees of a read, as one text: each part with its length in front,
// so that no part's bytes can pass for another's.
std::string outcome(const util::Result<http::Response>& read) {
  std::string text;
  auto add = [&text](std::string_view part) { text.append(std::to_string(part.size())).append(":").append(part); };
  if (read.err) {
    add("error");
    add(*read.err);
    return text;
  }
  const http::Response& r = read.value;
  add(r.proto);
  add(std::to_string(r.statusCode));
  add(r.reasonPhrase);
  add(std::to_string(r.headers.size()));
  for (const auto& [name, value] : r.headers) {
    add(name);
    add(value);
  }
  add(r.bodyError ? "body error" : "whole body");
  add(r.bodyError.value_or(""));
  add(r.body);
  return text;
}

util::Result<http::Response> readInPieces(std::string_view answer, const char* method,
                                          std::vector<std::size_t> pieces) {
  PiecewiseStream stream(answer, std::move(pieces));
  return http::ReadResponse(stream, method);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kMethods[] = {"GET", "PUT", "POST", "DELETE", "HEAD"};
  const char* method = kMethods[data[0] % 5];
  const std::size_t piece = 1 + (data[0] >> 3);
  const std::string_view answer = fuzz_support::AsText(data + 1, size - 1);

  std::string whole, split;
  http::HeadNormaliser inOnePiece, inPieces;
  inOnePiece.append(whole, answer);
  for (std::size_t at = 0; at < answer.size(); at += piece) inPieces.append(split, answer.substr(at, piece));
  if (whole != split) fuzz_support::Fail("heads are rewritten alike however the reads split them", split);

  const util::Result<http::Response> response = readInPieces(answer, method, {answer.size() + 1});
  const std::string once = outcome(response);
  const std::string even = outcome(readInPieces(answer, method, {piece}));
  if (even != once) {
    fuzz_support::Fail("an answer reads the same in one read and in pieces of one size", even + "\n---\n" + once);
  }
  const std::string uneven = outcome(readInPieces(answer, method, unevenPieces(data[0])));
  if (uneven != once) {
    fuzz_support::Fail("an answer reads the same in one read and in pieces of varied sizes",
                       uneven + "\n---\n" + once);
  }
  if (response.err) return 0;
  if (http::FindHeader(response.value.headers, "Transfer-Encoding") != nullptr) {
    fuzz_support::Fail("the chunks undone are no longer described", "");
  }
  if (response.value.statusCode < 0 || response.value.statusCode > 999) {
    fuzz_support::Fail("a status has three digits", std::to_string(response.value.statusCode));
  }
  return 0;
}
