#include "http/url.h"

#include <cstdio>

namespace http {
namespace {

bool isAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHex(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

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
  return "parse \"" + std::string(text) + "\": " + reason;
}

// The escape starting at text[i] ("%" and what follows, at most three bytes).
std::string escapeAt(std::string_view text, std::size_t i) {
  return std::string(text.substr(i, 3));
}

bool validEscapeAt(std::string_view text, std::size_t i) {
  return i + 2 < text.size() && isHex(static_cast<unsigned char>(text[i + 1])) &&
         isHex(static_cast<unsigned char>(text[i + 2]));
}

// `part` in wire form. A "%" must start a valid escape when `strictEscapes` is set.
util::Result<std::string> wireForm(std::string_view part, bool strictEscapes) {
  std::string out;
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    if (c == '%' && strictEscapes && !validEscapeAt(part, i)) {
      return util::Result<std::string>::failure("invalid URL escape \"" + escapeAt(part, i) + "\"");
    }
    if (keepsInPathOrQuery(c)) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return {out, std::nullopt};
}

util::Error checkHost(std::string_view host) {
  for (std::size_t i = 0; i < host.size(); ++i) {
    const auto c = static_cast<unsigned char>(host[i]);
    if (c == '%') {
      if (!validEscapeAt(host, i)) return "invalid URL escape \"" + escapeAt(host, i) + "\"";
      continue;
    }
    if (c == ' ' || c == '<' || c == '>' || c == '"' || c == '{' || c == '}' || c == '|' || c == '\\' ||
        c == '^' || c == '`') {
      return "invalid character \"" + std::string(1, static_cast<char>(c)) + "\" in host name";
    }
  }
  return std::nullopt;
}

util::Error parseAuthority(std::string_view authority, Url& url) {
  std::string_view hostport = authority;
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    url.userinfo = std::string(authority.substr(0, at));
    hostport = authority.substr(at + 1);
  }
  std::string_view portPart;
  if (!hostport.empty() && hostport.front() == '[') {
    const auto close = hostport.find(']');
    if (close == std::string_view::npos) return std::string("missing ']' in host");
    url.host = std::string(hostport.substr(0, close + 1));
    const auto after = hostport.substr(close + 1);
    if (!after.empty() && after.front() != ':') {
      return "invalid port \"" + std::string(after) + "\" after host";
    }
    portPart = after;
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
  return checkHost(url.host);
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
  Url url;
  std::string_view rest = text;
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  const auto stop = rest.find_first_of(":/?");
  if (stop != std::string_view::npos && rest[stop] == ':') {
    if (stop == 0) return util::Result<Url>::failure(parseError(text, "missing protocol scheme"));
    const auto candidate = rest.substr(0, stop);
    bool valid = isAlpha(static_cast<unsigned char>(candidate[0]));
    for (unsigned char c : candidate) {
      valid = valid && (isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.');
    }
    if (valid) {
      for (char c : candidate) url.scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      rest = rest.substr(stop + 1);
    } else if (candidate.find_first_of("/?") == std::string_view::npos) {
      return util::Result<Url>::failure(parseError(text, "first path segment in URL cannot contain colon"));
    }
  }
  if (rest.rfind("//", 0) == 0) {
    url.hasAuthority = true;
    const auto end = rest.find_first_of("/?", 2);
    const auto authority = rest.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
    if (auto err = parseAuthority(authority, url)) return util::Result<Url>::failure(parseError(text, *err));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  std::string_view pathPart = rest;
  if (const auto q = rest.find('?'); q != std::string_view::npos) {
    url.hasQuery = true;
    pathPart = rest.substr(0, q);
    url.rawQuery = wireForm(rest.substr(q + 1), false).value;
  }
  auto path = wireForm(pathPart, true);
  if (path.err) return util::Result<Url>::failure(parseError(text, *path.err));
  url.path = path.value;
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
