#pragma once
// Double-quoted text with backslash escapes, in the form Go's "%q" prints a string.
#include <string>
#include <string_view>

namespace util {

// `text` in double quotes: \a \b \f \n \r \t \v \\ \" for those characters, \xhh for
// other control bytes and for bytes that are not valid UTF-8, \uhhhh or \Uhhhhhhhh for
// non-printing characters (C1 controls, separators other than the blank, format
// characters, private use); everything else is copied as it stands.
std::string QuoteGo(std::string_view text);

}  // namespace util
