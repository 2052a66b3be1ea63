#include "util/char_escape.h"

#include <cstdint>

#include "util/ascii.h"

namespace util {
namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

void appendHex(std::string& out, std::uint32_t value, int digits) {
  // The most significant nibble comes first: for 2 digits and value 0x1F the shifts are 4 and 0,
  // giving "1f".
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kLowerHex[(value >> shift) & 0xF];
}

constexpr char32_t kReplacementRune = 0xFFFD;

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code unit of the four hex digits of a "\u" escape at text[at], or -1.
long codeUnitAt(std::string_view text, std::size_t at) {
  // Six bytes are needed: backslash, u and four hex digits; a text too short for them yields -1
  // before any of its bytes is read.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = HexDigitValue(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

}  // namespace

Utf8Char DecodeUtf8(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(0);
  // ASCII needs no further bytes, so a one-byte view is enough here.
  if (b0 < 0x80) return {b0, 1};
  std::size_t width = 0;
  // These bounds apply to the second byte only; the lead-byte cases below narrow them.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 fall to the failure branch, since they could only start overlong two-byte forms.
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
  // The width is checked before any continuation byte is read, so a truncated character fails
  // instead of reading past the view.
  if (s.size() < width) return {};
  if (byte(1) < low || byte(1) > high) return {};
  for (std::size_t i = 2; i < width; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return {};
  }
  // The lead byte keeps its low 7 - width bits, and each continuation byte adds six: E2 82 AC
  // gives 0x2, then 0x82, then 0x20AC.
  char32_t rune = b0 & (0xFF >> (width + 1));
  for (std::size_t i = 1; i < width; ++i) rune = (rune << 6) | (byte(i) & 0x3F);
  return {rune, width};
}

Utf8Bytes EncodeUtf8(char32_t rune) {
  // After this replacement, only values up to 0x10FFFF remain, so at most four bytes are written.
  if (rune > 0x10FFFF || isHighSurrogate(rune) || isLowSurrogate(rune)) rune = kReplacementRune;
  Utf8Bytes out;
  const auto put = [&out](char32_t byte) { out.bytes[out.size++] = static_cast<char>(byte); };
  if (rune < 0x80) {
    put(rune);
  } else if (rune < 0x800) {
    put(0xC0 | (rune >> 6));
    put(0x80 | (rune & 0x3F));
  } else if (rune < 0x10000) {
    put(0xE0 | (rune >> 12));
    put(0x80 | ((rune >> 6) & 0x3F));
    put(0x80 | (rune & 0x3F));
  } else {
    put(0xF0 | (rune >> 18));
    put(0x80 | ((rune >> 12) & 0x3F));
    put(0x80 | ((rune >> 6) & 0x3F));
    put(0x80 | (rune & 0x3F));
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t rune) {
  if (rune < 0x80) {  // most of what is written
    out.push_back(static_cast<char>(rune));
    return;
  }
  const Utf8Bytes encoded = EncodeUtf8(rune);
  out.append(encoded.bytes, encoded.size);
}

JsonUnicodeEscape ReadJsonUnicodeEscape(std::string_view text, std::size_t at) {
  const long unit = codeUnitAt(text, at);
  if (unit < 0) return {};
  const auto first = static_cast<char32_t>(unit);
  if (isHighSurrogate(first)) {
    const long next = codeUnitAt(text, at + 6);
    if (next >= 0 && isLowSurrogate(static_cast<char32_t>(next))) {
      // For D83D then DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both escapes (12 bytes)
      // are consumed.
      return {0x10000 + ((first - 0xD800) << 10) + (static_cast<char32_t>(next) - 0xDC00), 12, false};
    }
  }
  // This is reached by a high surrogate with no low one after it, and by any low surrogate; only
  // its own 6 bytes are consumed, so the next escape is read on its own.
  if (isHighSurrogate(first) || isLowSurrogate(first)) return {kReplacementRune, 6, true};
  return {first, 6, false};
}

void AppendCharEscape(std::string& out, char32_t rune) {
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
  // The control bytes named above have already returned; the rest, and DEL, take two hex digits.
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

void AppendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  appendHex(out, byte, 2);
}

}  // namespace util
