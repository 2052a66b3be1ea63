#include "json/utf8.h"

namespace json {
namespace {

bool isContinuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return c >= low && c <= high;
}

}  // namespace

Rune DecodeRune(std::string_view bytes) {
  if (bytes.empty()) return {kReplacementChar, 0, false};
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const unsigned char c0 = b[0];
  if (c0 < 0x80) return {c0, 1, true};
  const Rune bad{kReplacementChar, 1, false};
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    if (n < 2 || !isContinuation(b[1])) return bad;
    return {static_cast<char32_t>(((c0 & 0x1F) << 6) | (b[1] & 0x3F)), 2, true};
  }
  if (c0 >= 0xE0 && c0 <= 0xEF) {
    // The second byte's range excludes overlong forms (E0) and surrogates (ED).
    unsigned char low = c0 == 0xE0 ? 0xA0 : 0x80;
    unsigned char high = c0 == 0xED ? 0x9F : 0xBF;
    if (n < 3 || !isContinuation(b[1], low, high) || !isContinuation(b[2])) return bad;
    return {static_cast<char32_t>(((c0 & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F)), 3, true};
  }
  if (c0 >= 0xF0 && c0 <= 0xF4) {
    // Excludes overlong forms (F0) and code points past U+10FFFF (F4).
    unsigned char low = c0 == 0xF0 ? 0x90 : 0x80;
    unsigned char high = c0 == 0xF4 ? 0x8F : 0xBF;
    if (n < 4 || !isContinuation(b[1], low, high) || !isContinuation(b[2]) || !isContinuation(b[3])) return bad;
    return {static_cast<char32_t>(((c0 & 0x07) << 18) | ((b[1] & 0x3F) << 12) | ((b[2] & 0x3F) << 6) |
                                  (b[3] & 0x3F)),
            4, true};
  }
  return bad;
}

void AppendRune(std::string& out, char32_t r) {
  if (r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) r = kReplacementChar;
  if (r < 0x80) {
    out.push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (r >> 6)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (r >> 12)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (r >> 18)));
    out.push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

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
