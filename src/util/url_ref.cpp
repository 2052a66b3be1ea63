#include "util/url_ref.h"

#include <algorithm>

#include "util/quote.h"
#include "util/redacted_url.h"

namespace util {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSchemeTail(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }
bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Splits at the first `separator`, dropping it.
std::pair<std::string_view, std::string_view> cut(std::string_view s, char separator) {
  std::size_t at = s.find(separator);
  if (at == std::string_view::npos) return {s, {}};
  return {s.substr(0, at), s.substr(at + 1)};
}

// The reason a part's "%" escapes are malformed: a "%" not followed by two hex digits,
// named by itself and at most two following bytes.
Error checkEscapes(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) {
      return "invalid URL escape " + QuoteText(s.substr(i, 3));
    }
    i += 2;
  }
  return std::nullopt;
}

// Reads the text before any "#".
Error parseWithoutFragment(std::string_view text, UrlReference& url) {
  if (text == "*") {
    url.path = "*";
    return std::nullopt;
  }
  if (!text.empty() && text[0] == ':') return "missing protocol scheme";
  const std::string_view scheme = SchemeOf(text);
  url.scheme = std::string(scheme);
  std::transform(url.scheme.begin(), url.scheme.end(), url.scheme.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  std::string_view rest = scheme.empty() ? text : text.substr(scheme.size() + 1);
  auto [beforeQuery, query] = cut(rest, '?');
  rest = beforeQuery;
  url.rawQuery = std::string(query);

  if (!scheme.empty() && (rest.empty() || rest[0] != '/')) {
    // A rootless path after a scheme is opaque and never unescaped.
    url.opaque = std::string(rest);
    return std::nullopt;
  }
  if (rest.substr(0, 2) == "//" && (!scheme.empty() || rest.substr(0, 3) != "///")) {
    std::string_view authority = rest.substr(2);
    std::size_t slash = authority.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
    authority = authority.substr(0, std::min(slash, authority.size()));
    std::string_view host = authority;
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      const std::string_view user = authority.substr(0, at);
      host = authority.substr(at + 1);
      url.user = std::string(user);
      // Name and password are read one after the other, so an escape never spans the ":".
      auto [name, password] = cut(user, ':');
      if (Error bad = checkEscapes(name)) return bad;
      if (Error bad = checkEscapes(password)) return bad;
    }
    url.host = std::string(host);
    if (host.find('%') != std::string_view::npos) return "hexadecimal escape in host";
  }
  if (Error bad = checkEscapes(rest)) return bad;
  url.path = std::string(rest);
  return std::nullopt;
}

}  // namespace

std::string_view SchemeOf(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (isLetter(c)) continue;
    if (isSchemeTail(c) && i > 0) continue;
    if (c == ':' && i > 0) return text.substr(0, i);
    return {};
  }
  return {};
}

Result<UrlReference> ParseUrlReference(std::string_view text) {
  auto [withoutFragment, fragment] = cut(text, '#');
  Result<UrlReference> result;
  if (Error reason = parseWithoutFragment(withoutFragment, result.value)) {
    return Result<UrlReference>::failure("parse " + RedactedUrl(withoutFragment) + ": " + *reason);
  }
  if (Error reason = checkEscapes(fragment)) {
    return Result<UrlReference>::failure("parse " + RedactedUrl(text) + ": " + *reason);
  }
  result.value.fragment = std::string(fragment);
  return result;
}

}  // namespace util
