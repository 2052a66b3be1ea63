#pragma once
// A small reader of URL references, strict only where the service endpoint needs it:
// the scheme's syntax, a "%" in the host and malformed "%" escapes; and the checks of
// an authority's host and port that the service client adds.
#include <optional>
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

// Why a URL text is refused. A reason quotes at most one piece of the text, between
// its first and last double quote; `piece` is that piece as a view into the text
// (empty when the reason quotes none), so that where it lies can be told.
struct UrlFault {
  std::string reason;
  std::string_view piece = {};
};

// Reads `text` as a URL reference. Errors read "parse <text>: <reason>" (see
// UrlParseError), where <text> leaves out the part from the first "#" unless the
// failure lies there, and the reason is "missing protocol scheme", "hexadecimal escape
// in host" or "invalid URL escape " followed by the bad escape in double quotes.
Result<UrlReference> ParseUrlReference(std::string_view text);

// The scheme of `text` as typed: the letters, digits, "+", "-" and "." before the first
// ":" when they begin with a letter; empty otherwise (also when `text` begins with ":").
std::string_view SchemeOf(std::string_view text);

// The authority of `text` as the reader finds it, a view into `text`: what follows a
// "//" right after the scheme (or at the start, where "///" opens none) up to the next
// "/", "?" or "#"; nullopt when the text has none.
std::optional<std::string_view> AuthorityOf(std::string_view text);

// An authority's "host[:port]" in its two parts, views into it; an IPv6 host keeps its
// brackets.
struct HostAndPort {
  std::string_view host;
  std::string_view port;  // digits, or empty
};

// Splits `hostPort` (the authority after its last "@") and checks it as the service
// client does: a port of digits only, a "]" closing an IPv6 host, no blank or
// < > " { } | \ ^ ` in the host name.
std::optional<UrlFault> SplitHostPort(std::string_view hostPort, HostAndPort& parts);

// Whether `text` reads as a URL reference with an authority whose host and port pass
// SplitHostPort: in such a text the user information lies in the authority alone.
bool HasWellFormedAuthority(std::string_view text);

}  // namespace util
