// What a service sends back, over either connection: the head, the body's framing and
// gzip. Input: one byte choosing the method and how many bytes each read hands over,
// then the answer's bytes. The answer is read twice, in one read and in pieces: how the
// bytes were split into reads (TCP segments, TLS records) must never change the result.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "http/head_normaliser.h"
#include "http/headers.h"
#include "http/response_reader.h"

namespace {

class PiecewiseStream : public http::ByteStream {
 public:
  PiecewiseStream(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
  util::Result<std::size_t> Read(char* data, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, bytes_.size()});
    bytes_.copy(data, n);
    bytes_.remove_prefix(n);
    return {n, std::nullopt};
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
};

// Everything a caller sees of a read, as one text.
std::string outcome(const util::Result<http::Response>& read) {
  if (read.err) return "error: " + *read.err;
  const http::Response& r = read.value;
  std::string text = r.proto + " " + std::to_string(r.statusCode) + " " + r.reasonPhrase + "\n";
  for (const auto& [name, value] : r.headers) text += name + ": " + value + "\n";
  text += "body error: " + r.bodyError.value_or("none") + "\n" + r.body;
  return text;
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

  PiecewiseStream inOneRead(answer, answer.size() + 1);
  const std::string once = outcome(http::ReadResponse(inOneRead, method));
  PiecewiseStream inReads(answer, piece);
  util::Result<http::Response> response = http::ReadResponse(inReads, method);
  if (outcome(response) != once) {
    fuzz_support::Fail("an answer reads the same however the reads split it", outcome(response) + "\n---\n" + once);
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
