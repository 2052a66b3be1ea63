#pragma once
// The pieces of the backslash-escaped forms that both the quoted text of the flag
// listing and the visible form of outside text write: reading one UTF-8 character and
// writing a character or a stray byte as its escape.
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

// \a \b \f \n \r \t \v by name, other control bytes and DEL as \xNN, anything else as
// \uNNNN, or \UNNNNNNNN beyond 16 bits (lower-case hex digits).
void AppendCharEscape(std::string& out, char32_t rune);

// A byte that is not part of a UTF-8 character, as \xNN.
void AppendByteEscape(std::string& out, unsigned char byte);

}  // namespace util
