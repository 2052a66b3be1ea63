#pragma once
// The pieces of the backslash-escaped forms that both the quoted text of the flag
// listing and the visible form of outside text write: reading one UTF-8 character and
// writing a character or a stray byte as its escape. And the reading of a JSON string's
// "\uXXXX" escapes and the UTF-8 they stand for, as the answers' decoder and the
// access token's hiding both read them.
#include <cstddef>
#include <string>
#include <string_view>

namespace util {

// One UTF-8 character at the front of a text; width 0 when the bytes there do not form
// a valid, shortest encoding of a scalar value.
struct Utf8Char {
  char32_t rune = 0;
  std::size_t width = 0;
};

// `text` must not be empty.
Utf8Char DecodeUtf8(std::string_view text);

// The UTF-8 encoding of one character; a surrogate or a value past U+10FFFF is written
// as U+FFFD.
struct Utf8Bytes {
  char bytes[4] = {};
  std::size_t size = 0;
};
Utf8Bytes EncodeUtf8(char32_t rune);
void AppendUtf8(std::string& out, char32_t rune);

// A JSON string's "\uXXXX" escape at text[at]: one UTF-16 code unit, or a surrogate pair
// "\uD8XX\uDCXX" that stands for one character. A surrogate without its partner stands
// for U+FFFD, as the answers' decoder reads it.
struct JsonUnicodeEscape {
  char32_t rune = 0;
  std::size_t width = 0;  // raw bytes: 6, 12 for a pair, 0 when no "\u" and four hex digits stand there
  bool loneSurrogate = false;
};
JsonUnicodeEscape ReadJsonUnicodeEscape(std::string_view text, std::size_t at);

// \a \b \f \n \r \t \v by name, other control bytes and DEL as \xNN, anything else as
// \uNNNN, or \UNNNNNNNN beyond 16 bits (lower-case hex digits).
void AppendCharEscape(std::string& out, char32_t rune);

// A byte that is not part of a UTF-8 character, as \xNN.
void AppendByteEscape(std::string& out, unsigned char byte);

}  // namespace util
