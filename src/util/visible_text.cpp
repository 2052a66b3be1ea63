/*
 * Passes printable ASCII through untouched, decodes every other byte sequence as UTF-8, and
 * replaces control characters, DEL, C1 controls, bidi marks and invalid bytes with escapes. The
 * two public functions differ only in whether newline and tab survive, and both hide the access
 * token in the shown result.
 */
#include "util/visible_text.h"

#include "util/char_escape.h"
#include "util/token_hiding.h"

namespace util {
namespace {

enum class LineBreaks { Escaped, Kept };

bool isBidiControl(char32_t rune) { return (rune >= 0x202A && rune <= 0x202E) || (rune >= 0x2066 && rune <= 0x2069); }

bool mustEscape(char32_t rune, std::string_view after, LineBreaks lineBreaks) {
  if (lineBreaks == LineBreaks::Kept) {
    if (rune == '\n' || rune == '\t') return false;
    // A CR is kept only when the very next byte is a newline, so "\r\n" passes, while a lone "\r"
    // or one at the end of the text is escaped.
    if (rune == '\r' && !after.empty() && after.front() == '\n') return false;
  }
  return rune < 0x20 || (rune >= 0x7F && rune <= 0x9F) || isBidiControl(rune);
}

std::string visible(std::string_view text, LineBreaks lineBreaks) {
  std::string out;
  // text[0, copied) is already in `out`; nothing is copied until something needs escaping.
  std::size_t copied = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      ++i;
      continue;
    }
    const Utf8Char decoded = DecodeUtf8(text.substr(i));
    // A failed decode has width 0, so exactly one byte is consumed and escaped as a raw byte.
    const std::size_t width = decoded.width == 0 ? 1 : decoded.width;
    if (decoded.width != 0 && !mustEscape(decoded.rune, text.substr(i + width), lineBreaks)) {
      i += width;
      continue;
    }
    // Flush the unescaped run since the last escape before writing this one.
    out.append(text, copied, i - copied);
    if (decoded.width == 0) {
      AppendByteEscape(out, byte);
    } else {
      AppendCharEscape(out, decoded.rune);
    }
    i += width;
    copied = i;
  }
  // Nothing was escaped, so the input is returned as is and `out` was never used.
  if (copied == 0) return std::string(text);
  out.append(text, copied);
  return out;
}

}  // namespace

std::string VisibleOneLine(std::string_view text) {
  std::string shown = visible(text, LineBreaks::Escaped);
  HideAccessToken(shown);
  return shown;
}

std::string VisibleFreeText(std::string_view text) {
  std::string shown = visible(text, LineBreaks::Kept);
  HideAccessToken(shown);
  return shown;
}

}  // namespace util
