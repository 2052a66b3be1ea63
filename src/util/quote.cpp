#include "util/quote.h"

#include <algorithm>

#include "util/char_escape.h"
#include "util/printable_ranges.h"
#include "util/token_hiding.h"

namespace util {
namespace {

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

void appendQuoted(std::string& out, char32_t rune, std::string_view encoded) {
  if (rune == '"' || rune == '\\') {
    out += '\\';
    out += static_cast<char>(rune);
  } else if (isPrintable(rune)) {
    out.append(encoded);
  } else {
    AppendCharEscape(out, rune);
  }
}

}  // namespace

std::string QuoteText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  while (!text.empty()) {
    const Utf8Char decoded = DecodeUtf8(text);
    if (decoded.width == 0) {
      AppendByteEscape(out, static_cast<unsigned char>(text[0]));
      text.remove_prefix(1);
      continue;
    }
    appendQuoted(out, decoded.rune, text.substr(0, decoded.width));
    text.remove_prefix(decoded.width);
  }
  out += '"';
  // A visible form like the others: what it quotes may be the user's or a service's text.
  HideAccessToken(out);
  return out;
}

}  // namespace util
