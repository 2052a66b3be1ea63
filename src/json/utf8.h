#pragma once
// UTF-8 as the service's JSON is read: the program's one decoder (util::DecodeUtf8:
// overlong forms, encoded surrogates and code points past U+10FFFF are invalid), with
// an invalid sequence counted as one bad byte at a time (each becomes one U+FFFD).
#include <cstddef>
#include <string>
#include <string_view>

namespace json {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct Rune {
  char32_t value;     // kReplacementChar when invalid
  std::size_t width;  // bytes consumed: 1..4 (1 for an invalid byte; 0 only for empty input)
  bool valid;
};

// Decodes the first code point of `bytes`.
Rune DecodeRune(std::string_view bytes);
// The program's one encoder (util::AppendUtf8): a surrogate or a value past U+10FFFF is
// written as U+FFFD.
void AppendRune(std::string& out, char32_t rune);
// True when every byte of `bytes` is part of a valid sequence.
bool IsValidUtf8(std::string_view bytes);
// `bytes` with each invalid byte replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);

}  // namespace json
