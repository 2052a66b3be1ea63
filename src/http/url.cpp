#include "http/url.h"

#include <cstdio>

#include "util/redacted_url.h"
#include "util/url_ref.h"

namespace http {
namespace {

bool isAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Bytes that stand in a path or query as they are; every other byte is %-escaped.
bool keepsInPathOrQuery(unsigned char c) {
  if (isAlpha(c) || isDigit(c)) return true;
  switch (c) {
    case '-': case '.': case '_': case '~':                      // unreserved
    case '!': case '$': case '&': case '\'': case '(': case ')':  // sub-delims
    case '*': case '+': case ',': case ';': case '=':
    case ':': case '@': case '/': case '?': case '%':
      return true;
    default:
      return false;
  }
}

std::string parseError(std::string_view text, const std::string& reason) {
  return "parse " + util::RedactedUrl(text) + ": " + reason;
}

// `part` in wire form: every byte that may not stand in a path or query %-escaped.
std::string wireForm(std::string_view part) { return PercentEncode(part, keepsInPathOrQuery); }

util::Error checkHostName(std::string_view host) {
  for (unsigned char c : host) {
    if (c == ' ' || c == '<' || c == '>' || c == '"' || c == '{' || c == '}' || c == '|' || c == '\\' ||
        c == '^' || c == '`') {
      return "invalid character \"" + std::string(1, static_cast<char>(c)) + "\" in host name";
    }
  }
  return std::nullopt;
}

// Splits "host[:port]" (an IPv6 address in brackets) and checks the port's digits.
util::Error splitHostPort(std::string_view hostport, Url& url) {
  std::string_view portPart;
  if (!hostport.empty() && hostport.front() == '[') {
    const auto close = hostport.find(']');
    if (close == std::string_view::npos) return std::string("missing ']' in host");
    url.host = std::string(hostport.substr(0, close + 1));
    portPart = hostport.substr(close + 1);
    if (!portPart.empty() && portPart.front() != ':') {
      return "invalid port \"" + std::string(portPart) + "\" after host";
    }
  } else {
    const auto colon = hostport.rfind(':');
    url.host = std::string(hostport.substr(0, colon));
    if (colon != std::string_view::npos) portPart = hostport.substr(colon);
  }
  if (!portPart.empty()) {
    for (unsigned char c : portPart.substr(1)) {
      if (!isDigit(c)) return "invalid port \"" + std::string(portPart) + "\" after host";
    }
    url.port = std::string(portPart.substr(1));
  }
  return checkHostName(url.host);
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view path) {
  std::string input(path);
  std::string output;
  while (!input.empty()) {
    if (input.rfind("../", 0) == 0) {
      input.erase(0, 3);
    } else if (input.rfind("./", 0) == 0) {
      input.erase(0, 2);
    } else if (input.rfind("/./", 0) == 0) {
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.rfind("/../", 0) == 0 || input == "/..") {
      input = input.size() == 3 ? "/" : input.substr(3);
      const auto slash = output.rfind('/');
      output.erase(slash == std::string::npos ? 0 : slash);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      const auto next = input.find('/', 1);
      output += input.substr(0, next);
      input.erase(0, next == std::string::npos ? input.size() : next);
    }
  }
  return output;
}

}  // namespace

std::string PercentEncode(std::string_view text, bool (*keep)(unsigned char)) {
  std::string out;
  for (unsigned char c : text) {
    if (keep(c)) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string Url::hostPort() const { return port.empty() ? host : host + ":" + port; }

std::string Url::requestTarget() const {
  std::string target = path.empty() ? "/" : path;
  if (hasQuery) target += "?" + rawQuery;
  return target;
}

std::string Url::withoutUserinfo() const {
  std::string out;
  if (!scheme.empty()) out += scheme + ":";
  if (hasAuthority) out += "//" + hostPort();
  out += path;
  if (hasQuery) out += "?" + rawQuery;
  return out;
}

std::string Url::String() const {
  if (userinfo.empty() || !hasAuthority) return withoutUserinfo();
  Url copy = *this;
  copy.host = userinfo + "@" + host;
  return copy.withoutUserinfo();
}

util::Result<Url> ParseUrl(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      return util::Result<Url>::failure(parseError(text, "invalid control character in URL"));
    }
  }
  auto ref = util::ParseUrlReference(text);
  if (ref.err) return util::Result<Url>::failure(*ref.err);
  Url url;
  url.scheme = ref.value.scheme;
  // The same rule as the reader's: "//" starts an authority, except "///" without a scheme.
  const std::string_view afterScheme = url.scheme.empty() ? text : text.substr(url.scheme.size() + 1);
  url.hasAuthority = afterScheme.substr(0, 2) == "//" && (!url.scheme.empty() || afterScheme.substr(0, 3) != "///");
  url.userinfo = ref.value.user;
  if (auto err = splitHostPort(ref.value.host, url)) return util::Result<Url>::failure(parseError(text, *err));
  url.path = wireForm(ref.value.opaque.empty() ? ref.value.path : ref.value.opaque);
  url.hasQuery = !ref.value.rawQuery.empty();
  url.rawQuery = wireForm(ref.value.rawQuery);
  return {url, std::nullopt};
}

util::Result<Url> ResolveReference(const Url& base, std::string_view reference) {
  auto parsed = ParseUrl(reference);
  if (parsed.err) return parsed;
  const Url& ref = parsed.value;
  Url out;
  if (!ref.scheme.empty()) {
    out = ref;
    out.path = removeDotSegments(ref.path);
    return {out, std::nullopt};
  }
  out.scheme = base.scheme;
  if (ref.hasAuthority) {
    out = ref;
    out.scheme = base.scheme;
    out.path = removeDotSegments(ref.path);
    return {out, std::nullopt};
  }
  out.hasAuthority = base.hasAuthority;
  out.userinfo = base.userinfo;
  out.host = base.host;
  out.port = base.port;
  if (ref.path.empty()) {
    out.path = base.path;
    out.hasQuery = ref.hasQuery || base.hasQuery;
    out.rawQuery = ref.hasQuery ? ref.rawQuery : base.rawQuery;
    return {out, std::nullopt};
  }
  if (ref.path.front() == '/') {
    out.path = removeDotSegments(ref.path);
  } else if (base.hasAuthority && base.path.empty()) {
    out.path = removeDotSegments("/" + ref.path);
  } else {
    const auto slash = base.path.rfind('/');
    const std::string merged = (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + ref.path;
    out.path = removeDotSegments(merged);
  }
  out.hasQuery = ref.hasQuery;
  out.rawQuery = ref.rawQuery;
  return {out, std::nullopt};
}

}  // namespace http
