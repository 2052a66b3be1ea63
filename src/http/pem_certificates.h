#pragma once
// The certificates of a PEM trust store, decoded without parsing them: a store holds a
// few hundred roots, of which a handshake uses one, and parsing them all up front would
// cost the https call more than everything else it does.
#include <string>
#include <string_view>

namespace http {

// Calls `take(body)` with the base64 text between the markers of every "CERTIFICATE"
// block of `text`, in order; what lies outside the blocks is ignored.
template <typename Take>
void ForEachPemCertificate(std::string_view text, Take take);

// Sets `der` to the bytes that the base64 text `body` spells, blanks and line ends
// ignored; false (and `der` empty) when it is no base64: a stray character, padding
// that does not end it, a partial group.
bool DecodePemBase64(std::string_view body, std::string& der);

template <typename Take>
void ForEachPemCertificate(std::string_view text, Take take) {
  static constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  static constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
  std::size_t pos = 0;
  while ((pos = text.find(kBegin, pos)) != std::string_view::npos) {
    const std::size_t bodyStart = pos + kBegin.size();
    const std::size_t end = text.find(kEnd, bodyStart);
    if (end == std::string_view::npos) return;
    take(text.substr(bodyStart, end - bodyStart));
    pos = end + kEnd.size();
  }
}

}  // namespace http
