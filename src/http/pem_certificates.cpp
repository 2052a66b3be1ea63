#include "http/pem_certificates.h"

#include <array>
#include <cstdint>

namespace http {
namespace {

constexpr std::uint8_t kSkipped = 0xFE;  // a blank or line end between the characters
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> decodingTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  for (const char c : {' ', '\t', '\r', '\n'}) table[static_cast<unsigned char>(c)] = kSkipped;
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecoding = decodingTable();

}  // namespace

bool DecodePemBase64(std::string_view body, std::string& der) {
  der.resize(body.size() / 4 * 3 + 3);
  char* out = der.data();
  const auto putGroup = [&out](std::uint32_t bits) {
    *out++ = static_cast<char>(bits >> 16);
    *out++ = static_cast<char>(bits >> 8);
    *out++ = static_cast<char>(bits);
  };
  std::uint32_t group = 0;  // the six-bit values of the characters read so far
  int inGroup = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(body.data());
  std::size_t i = 0;
  for (; i < body.size(); ++i) {
    // Lines of whole groups are the rule: four characters at a time while they are all
    // base64, one at a time around line ends and padding.
    while (inGroup == 0 && i + 4 <= body.size()) {
      const std::uint32_t a = kDecoding[in[i]], b = kDecoding[in[i + 1]], c = kDecoding[in[i + 2]], d = kDecoding[in[i + 3]];
      if ((a | b | c | d) >= 64) break;
      putGroup((a << 18) | (b << 12) | (c << 6) | d);
      i += 4;
    }
    if (i == body.size()) break;
    const std::uint8_t value = kDecoding[in[i]];
    if (value < 64) {
      group = (group << 6) | value;
      if (++inGroup == 4) {
        putGroup(group);
        group = 0;
        inGroup = 0;
      }
    } else if (value != kSkipped) {
      break;
    }
  }
  const auto finish = [&der, &out](bool ok) {
    der.resize(ok ? static_cast<std::size_t>(out - der.data()) : 0);
    return ok;
  };
  if (i == body.size()) return finish(inGroup == 0);
  // Only padding may end the text: "xx==" or "xxx=", then nothing but blanks.
  if (body[i] != '=' || inGroup < 2) return finish(false);
  const int padding = 4 - inGroup;
  for (int p = 0; p < padding; ++p, ++i) {
    while (i < body.size() && kDecoding[in[i]] == kSkipped) ++i;
    if (i == body.size() || body[i] != '=') return finish(false);
  }
  for (; i < body.size(); ++i) {
    if (kDecoding[in[i]] != kSkipped) return finish(false);
  }
  // The padded group stands for one byte ("xx==") or two ("xxx=").
  putGroup(group << (6 * padding));
  out -= padding;
  return finish(true);
}

}  // namespace http
