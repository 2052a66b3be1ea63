#include "util/quote.h"

#include <cstdint>

namespace util {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendHex(std::string& out, std::uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 0xf];
}

// Decodes one UTF-8 sequence at the start of `text`; returns its length, or 0 when the
// first byte does not start a valid, shortest-form encoding of a scalar value.
std::size_t decodeRune(std::string_view text, std::uint32_t& rune) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, rune = lead & 0x1f, minimum = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, rune = lead & 0x0f, minimum = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, rune = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    rune = (rune << 6) | (byte(i) & 0x3f);
  }
  if (rune < minimum || rune > 0x10ffff || (rune >= 0xd800 && rune <= 0xdfff)) return 0;
  return length;
}

// The non-ASCII characters that Go does not print as they stand. Unassigned code
// points are not tracked (that needs the full Unicode tables) and print as they stand.
bool isNonPrinting(std::uint32_t r) {
  struct Range {
    std::uint32_t first, last;
  };
  static constexpr Range kRanges[] = {
      {0x80, 0xa0},     {0xad, 0xad},     {0x600, 0x605},     {0x61c, 0x61c},     {0x6dd, 0x6dd},
      {0x70f, 0x70f},   {0x1680, 0x1680}, {0x180e, 0x180e},   {0x2000, 0x200f},   {0x2028, 0x202f},
      {0x205f, 0x2064}, {0x2066, 0x206f}, {0x3000, 0x3000},   {0xe000, 0xf8ff},   {0xfeff, 0xfeff},
      {0xfff9, 0xfffb}, {0xfffe, 0xffff}, {0x110bd, 0x110bd}, {0xe0001, 0xe007f}, {0xf0000, 0x10ffff},
  };
  for (const Range& range : kRanges) {
    if (r >= range.first && r <= range.last) return true;
  }
  return false;
}

void appendAscii(std::string& out, unsigned char c) {
  switch (c) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '"':
      out += "\\\"";
      return;
    default:
      break;
  }
  if (c < 0x20 || c == 0x7f) {
    out += "\\x";
    appendHex(out, c, 2);
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

std::string QuoteGo(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      appendAscii(out, c);
      ++i;
      continue;
    }
    std::uint32_t rune = 0;
    std::size_t length = decodeRune(text.substr(i), rune);
    if (length == 0) {
      out += "\\x";
      appendHex(out, c, 2);
      ++i;
      continue;
    }
    if (!isNonPrinting(rune)) {
      out.append(text.substr(i, length));
    } else if (rune <= 0xffff) {
      out += "\\u";
      appendHex(out, rune, 4);
    } else {
      out += "\\U";
      appendHex(out, rune, 8);
    }
    i += length;
  }
  out += '"';
  return out;
}

}  // namespace util
