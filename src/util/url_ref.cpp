#include "util/url_ref.h"

#include <algorithm>

#include "util/ascii.h"
#include "util/quote.h"
#include "util/redacted_url.h"

namespace util {
namespace {

bool isSchemeTail(char c) { return IsAsciiDigit(c) || c == '+' || c == '-' || c == '.'; }

// Splits at the first `separator`, dropping it.
std::pair<std::string_view, std::string_view> cut(std::string_view s, char separator) {
  std::size_t at = s.find(separator);
  if (at == std::string_view::npos) return {s, {}};
  return {s.substr(0, at), s.substr(at + 1)};
}

// Why a part's "%" escapes are malformed: a "%" not followed by two hex digits, named
// by itself and at most two following bytes.
std::optional<UrlFault> checkEscapes(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (i + 2 >= s.size() || HexDigitValue(s[i + 1]) < 0 || HexDigitValue(s[i + 2]) < 0) {
      const std::string_view escape = s.substr(i, 3);
      return UrlFault{"invalid URL escape " + QuoteText(escape), escape};
    }
    i += 2;
  }
  return std::nullopt;
}

// Reads the text before any "#".
std::optional<UrlFault> parseWithoutFragment(std::string_view text, UrlReference& url) {
  if (text == "*") {
    url.path = "*";
    return std::nullopt;
  }
  if (!text.empty() && text[0] == ':') return UrlFault{"missing protocol scheme"};
  const std::string_view scheme = SchemeOf(text);
  url.scheme = AsciiLowerText(scheme);
  std::string_view rest = scheme.empty() ? text : text.substr(scheme.size() + 1);
  auto [beforeQuery, query] = cut(rest, '?');
  rest = beforeQuery;
  url.rawQuery = std::string(query);

  if (!scheme.empty() && (rest.empty() || rest[0] != '/')) {
    // A rootless path after a scheme is opaque and never unescaped.
    url.opaque = std::string(rest);
    return std::nullopt;
  }
  if (const std::optional<std::string_view> authority = AuthorityOf(text)) {
    rest = rest.substr(2 + authority->size());
    std::string_view host = *authority;
    if (std::size_t at = authority->rfind('@'); at != std::string_view::npos) {
      const std::string_view user = authority->substr(0, at);
      host = authority->substr(at + 1);
      url.user = std::string(user);
      // Name and password are read one after the other, so an escape never spans the ":".
      auto [name, password] = cut(user, ':');
      if (std::optional<UrlFault> bad = checkEscapes(name)) return bad;
      if (std::optional<UrlFault> bad = checkEscapes(password)) return bad;
    }
    url.host = std::string(host);
    if (host.find('%') != std::string_view::npos) return UrlFault{"hexadecimal escape in host"};
  }
  if (std::optional<UrlFault> bad = checkEscapes(rest)) return bad;
  url.path = std::string(rest);
  return std::nullopt;
}

// Reads the whole text; `inFragment` tells whether a fault lies after the first "#".
std::optional<UrlFault> read(std::string_view text, UrlReference& url, bool& inFragment) {
  auto [withoutFragment, fragment] = cut(text, '#');
  inFragment = false;
  if (std::optional<UrlFault> fault = parseWithoutFragment(withoutFragment, url)) return fault;
  inFragment = true;
  if (std::optional<UrlFault> fault = checkEscapes(fragment)) return fault;
  url.fragment = std::string(fragment);
  return std::nullopt;
}

UrlFault invalidPort(std::string_view port) { return {"invalid port \"" + std::string(port) + "\" after host", port}; }

}  // namespace

std::string_view SchemeOf(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsAsciiLetter(c)) continue;
    if (isSchemeTail(c) && i > 0) continue;
    if (c == ':' && i > 0) return text.substr(0, i);
    return {};
  }
  return {};
}

std::optional<std::string_view> AuthorityOf(std::string_view text) {
  const std::string_view scheme = SchemeOf(text);
  const std::string_view rest = scheme.empty() ? text : text.substr(scheme.size() + 1);
  if (rest.substr(0, 2) != "//" || (scheme.empty() && rest.substr(0, 3) == "///")) return std::nullopt;
  const std::string_view authority = rest.substr(2);
  return authority.substr(0, authority.find_first_of("/?#"));
}

std::optional<UrlFault> SplitHostPort(std::string_view hostPort, HostAndPort& parts) {
  std::string_view portPart;
  if (!hostPort.empty() && hostPort.front() == '[') {
    const std::size_t close = hostPort.find(']');
    if (close == std::string_view::npos) return UrlFault{"missing ']' in host"};
    parts.host = hostPort.substr(0, close + 1);
    portPart = hostPort.substr(close + 1);
    if (!portPart.empty() && portPart.front() != ':') return invalidPort(portPart);
  } else {
    const std::size_t colon = hostPort.rfind(':');
    parts.host = hostPort.substr(0, colon);
    if (colon != std::string_view::npos) portPart = hostPort.substr(colon);
  }
  parts.port = {};
  if (!portPart.empty()) {
    if (!std::all_of(portPart.begin() + 1, portPart.end(), IsAsciiDigit)) return invalidPort(portPart);
    parts.port = portPart.substr(1);
  }
  const std::size_t bad = parts.host.find_first_of(" <>\"{}|\\^`");
  if (bad != std::string_view::npos) {
    const std::string_view character = parts.host.substr(bad, 1);
    return UrlFault{"invalid character \"" + std::string(character) + "\" in host name", character};
  }
  return std::nullopt;
}

bool HasWellFormedAuthority(std::string_view text) {
  const std::optional<std::string_view> authority = AuthorityOf(text);
  if (!authority) return false;
  UrlReference parts;
  bool inFragment = false;
  if (read(text, parts, inFragment)) return false;
  HostAndPort hostAndPort;
  // No "@" in the authority: npos + 1 is 0, the whole of it.
  return !SplitHostPort(authority->substr(authority->rfind('@') + 1), hostAndPort);
}

Result<UrlReference> ParseUrlReference(std::string_view text) {
  Result<UrlReference> result;
  bool inFragment = false;
  if (std::optional<UrlFault> fault = read(text, result.value, inFragment)) {
    return Result<UrlReference>::failure(UrlParseError(text, *fault, inFragment));
  }
  return result;
}

}  // namespace util
