#pragma once
// A small reader of URL references, strict only where the service endpoint needs it:
// the scheme's syntax, a "%" in the host and malformed "%" escapes.
#include <string>
#include <string_view>

#include "util/result.h"

namespace util {

struct UrlReference {
  std::string scheme;  // lower-cased; empty when the text has none
  std::string opaque;  // what follows "scheme:" when it does not begin with "/"
  std::string user;    // the part before the last "@" of the authority, as typed
  std::string host;    // host and port, as typed
  std::string path;    // as typed, escapes kept
  std::string rawQuery;
  std::string fragment;  // as typed, without "#"
};

// Reads `text` as a URL reference. Errors read "parse <text>: <reason>", where <text>
// leaves out the part from the first "#" unless the failure lies there and shows a
// password as "***" (see RedactedUrl), and the reason
// is "missing protocol scheme", "hexadecimal escape in host" or "invalid URL escape "
// followed by the bad escape in double quotes.
Result<UrlReference> ParseUrlReference(std::string_view text);

// The scheme of `text` as typed: the letters, digits, "+", "-" and "." before the first
// ":" when they begin with a letter; empty otherwise (also when `text` begins with ":").
std::string_view SchemeOf(std::string_view text);

}  // namespace util
