/*
 * Decodes UTF-8 one character at a time and builds the validity check and the U+FFFD substitution
 * on it; each invalid byte counts alone, so a bad sequence resynchronises at the next byte.
 */
#include "json/utf8.h"

#include "util/char_escape.h"

namespace json {

Rune DecodeRune(std::string_view bytes) {
  // Only empty input gives width 0; the loops below never pass it one.
  if (bytes.empty()) return {kReplacementChar, 0, false};
  // Names and texts are mostly ASCII: those bytes need no call.
  if (static_cast<unsigned char>(bytes[0]) < 0x80) return {static_cast<unsigned char>(bytes[0]), 1, true};
  const util::Utf8Char decoded = util::DecodeUtf8(bytes);
  // An invalid sequence is reported one byte wide, so callers move on by a single byte.
  if (decoded.width == 0) return {kReplacementChar, 1, false};
  return {decoded.rune, decoded.width, true};
}

void AppendRune(std::string& out, char32_t r) { util::AppendUtf8(out, r); }

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    Rune r = DecodeRune(bytes.substr(i));
    if (!r.valid) return false;
    i += r.width;
  }
  return true;
}

std::string SanitizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    Rune r = DecodeRune(bytes.substr(i));
    if (r.valid) {
      out.append(bytes.substr(i, r.width));
    } else {
      AppendRune(out, kReplacementChar);
    }
    i += r.width;
  }
  return out;
}

}  // namespace json
