#pragma once
// A text in double quotes with backslash escapes, as the flag listing writes text
// defaults and as URL errors name a bad escape: printable characters stay as they are,
// \a \b \f \n \r \t \v \\ \" by name, other control bytes as \xNN, other unprintable
// characters as \uNNNN or \UNNNNNNNN, and bytes that are not UTF-8 as \xNN. As the other
// visible forms (visible_text.h), it hides the access token in what it returns.
#include <string>
#include <string_view>

namespace util {

std::string QuoteText(std::string_view text);

}  // namespace util
