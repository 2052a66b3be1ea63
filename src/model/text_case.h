#pragma once
// Unicode case mapping of texts, one code point at a time (simple mappings), the way
// the service's own tools lower-case status words and title-case phase names.
#include <string>
#include <string_view>

namespace model {

// Every code point mapped to its lower case; invalid UTF-8 bytes become U+FFFD.
std::string LowerText(std::string_view text);

// Every letter that begins a word mapped to its title case, the rest unchanged. A word
// begins at the start and after a separator: an ASCII character other than a letter,
// a digit or "_", or a non-ASCII white-space character. Invalid UTF-8 bytes become U+FFFD.
std::string TitleWords(std::string_view text);

}  // namespace model
