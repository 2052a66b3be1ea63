#pragma once
// A URL as it may be shown: in an error, a trace or a listing, a password typed into
// the address must not be read over a shoulder or land in a log.
#include <string>
#include <string_view>

namespace util {

// `url` with the password of its user information replaced by "***", as the usual
// client shows it ("http://alice:***@host/"); everything else, a user name without a
// password included, stays as typed. Works on text that does not parse: the authority
// opens where the first "/", "?" or "#" of the text is a "//" and runs to the next "/",
// "?" or "#"; the user information is what precedes its last "@", and the password
// what follows the first ":" of that (even when empty).
std::string RedactedUrl(std::string_view url);

}  // namespace util
