#include "util/quote.h"

#include <algorithm>
#include <cstdint>

#include "util/printable_ranges.h"

namespace util {
namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

// Decodes one UTF-8 character at the front of `s`; width 0 when the bytes there do not
// form a valid, shortest encoding of a scalar value.
struct Decoded {
  char32_t rune = 0;
  std::size_t width = 0;
};

Decoded decodeUtf8(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};
  std::size_t width = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    width = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    width = 3;
    if (b0 == 0xE0) low = 0xA0;   // overlong
    if (b0 == 0xED) high = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    width = 4;
    if (b0 == 0xF0) low = 0x90;   // overlong
    if (b0 == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return {};
  }
  if (s.size() < width) return {};
  if (byte(1) < low || byte(1) > high) return {};
  for (std::size_t i = 2; i < width; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return {};
  }
  char32_t rune = b0 & (0xFF >> (width + 1));
  for (std::size_t i = 1; i < width; ++i) rune = (rune << 6) | (byte(i) & 0x3F);
  return {rune, width};
}

// Letters, marks, numbers, punctuation and symbols, and the ASCII space: no other space
// and no control, format, private-use or unassigned character.
bool isPrintable(char32_t rune) {
  if (rune < 0x80) return rune >= 0x20 && rune < 0x7F;
  const PrintableRange* end = kPrintableRanges + kPrintableRangeCount;
  // The first range that ends at or after the rune holds it, if any does.
  const PrintableRange* found = std::lower_bound(
      kPrintableRanges, end, rune, [](const PrintableRange& range, char32_t r) { return range.last < r; });
  return found != end && found->first <= rune;
}

void appendHex(std::string& out, std::uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kLowerHex[(value >> shift) & 0xF];
}

void appendEscaped(std::string& out, char32_t rune, std::string_view encoded) {
  if (rune == '"' || rune == '\\') {
    out += '\\';
    out += static_cast<char>(rune);
    return;
  }
  if (isPrintable(rune)) {
    out.append(encoded);
    return;
  }
  switch (rune) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    default: break;
  }
  if (rune < ' ' || rune == 0x7F) {
    out += "\\x";
    appendHex(out, rune, 2);
  } else if (rune < 0x10000) {
    out += "\\u";
    appendHex(out, rune, 4);
  } else {
    out += "\\U";
    appendHex(out, rune, 8);
  }
}

}  // namespace

std::string QuoteText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  while (!text.empty()) {
    const Decoded decoded = decodeUtf8(text);
    if (decoded.width == 0) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(text[0]), 2);
      text.remove_prefix(1);
      continue;
    }
    appendEscaped(out, decoded.rune, text.substr(0, decoded.width));
    text.remove_prefix(decoded.width);
  }
  out += '"';
  return out;
}

}  // namespace util
