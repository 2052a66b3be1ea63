/*
 * Sets the header-name rules: canonical spelling, interim status codes, and case-insensitive
 * lookup or removal, all compared through CanonicalHeaderKey.
 */
#include "http/headers.h"

#include "util/ascii.h"

namespace http {
namespace {

// Bytes allowed in a header name (an HTTP token).
bool isTokenByte(unsigned char c) {
  if (util::IsAsciiLetterOrDigit(static_cast<char>(c))) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string CanonicalHeaderKey(std::string_view name) {
  for (unsigned char c : name) {
    // A name with any non-token byte comes back unchanged, so it matches only an identical
    // spelling.
    if (!isTokenByte(c)) return std::string(name);
  }
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    // The first letter and each one after a hyphen go upper, the rest lower: "content-TYPE"
    // becomes "Content-Type".
    c = upper ? util::AsciiUpper(c) : util::AsciiLower(c);
    upper = c == '-';
  }
  return out;
}

// Every 1xx code except 101 counts: 100 and 103 are interim, 101 and 200 are not.
bool IsInterimStatus(int status) { return status >= 100 && status < 200 && status != 101; }

const std::string* FindHeader(const Headers& headers, std::string_view name) {
  const std::string key = CanonicalHeaderKey(name);
  for (const auto& [n, v] : headers) {
    // The first match wins, and later duplicates of the name are never seen.
    if (CanonicalHeaderKey(n) == key) return &v;
  }
  return nullptr;
}

Headers WithoutHeader(const Headers& headers, std::string_view name) {
  const std::string key = CanonicalHeaderKey(name);
  Headers out;
  for (const auto& pair : headers) {
    if (CanonicalHeaderKey(pair.first) != key) out.push_back(pair);
  }
  return out;
}

}  // namespace http
