#pragma once
// Just enough of URLs for the service client: parsing with the checks that make a URL
// unusable, the parts a request needs, and resolving a redirect's Location.
#include <string>
#include <string_view>

#include "util/result.h"

namespace http {

struct Url {
  std::string scheme;    // lower case; empty for a relative reference
  bool hasAuthority = false;
  std::string userinfo;  // as written, without "@"
  std::string host;      // as written; an IPv6 address keeps its brackets
  std::string port;      // digits, or empty
  std::string path;      // in wire form: bytes that may not stand in a path are %-escaped
  bool hasQuery = false;
  std::string rawQuery;  // in wire form, without "?"

  // "host[:port]", as the Host header carries it.
  std::string hostPort() const;
  // The request line's target: the path ("/" when empty) and "?query".
  std::string requestTarget() const;
  // The whole URL in wire form, without a fragment.
  std::string String() const;
  // As String(), without user information (for a Referer).
  std::string withoutUserinfo() const;
};

// Parses a URL or a relative reference. Fails on control characters, a malformed
// %-escape, a "%" or blank in the host, or a port that is not a number; the error
// reads "parse <text>: <reason>" as util::UrlParseError writes it (a password shown
// as "***", in its visible form).
util::Result<Url> ParseUrl(std::string_view text);

// `text` with every byte for which `keep` is false written as "%" and two upper-case
// hexadecimal digits.
std::string PercentEncode(std::string_view text, bool (*keep)(unsigned char));

// Resolves `reference` (a Location value) against `base` as browsers do.
util::Result<Url> ResolveReference(const Url& base, std::string_view reference);

}  // namespace http
