/*
 * Turns the reader's parsed reference (util::ParseUrlReference) into a Url whose path and query
 * are in wire form, and resolves one Url against another. ParseUrl rejects control bytes before
 * the reader sees the text, then splits the authority's host and port itself. ResolveReference
 * parses the reference with ParseUrl, takes each part from the reference or the base, then merges
 * the paths and runs removeDotSegments over the result. The Url methods only join the stored parts
 * and escape nothing again.
 */
#include "http/url.h"

#include <cstdio>

#include "util/ascii.h"
#include "util/redacted_url.h"
#include "util/url_ref.h"

namespace http {
namespace {

// Bytes that stand in a path or query as they are; every other byte is %-escaped.
bool keepsInPathOrQuery(unsigned char c) {
  // '%' is kept, so an escape already in the text, such as "%2F", passes on as written instead of
  // becoming "%252F".
  if (util::IsAsciiLetterOrDigit(static_cast<char>(c))) return true;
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

// `part` in wire form: every byte that may not stand in a path or query %-escaped.
std::string wireForm(std::string_view part) { return PercentEncode(part, keepsInPathOrQuery); }

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view path) {
  std::string input(path);
  std::string output;
  while (!input.empty()) {
    // Each step strips a prefix of input or moves one segment to output, so the loop ends; for
    // example "/a/b/../c/./d" becomes "/a/c/d".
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
      // Drops output's last segment together with its slash; when output has no slash left, it is
      // emptied.
      output.erase(slash == std::string::npos ? 0 : slash);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      // Searching from 1 keeps a leading slash with its segment, so "/a/b" moves "/a" to output
      // first.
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
      // Four bytes hold "%", two digits and the NUL; c is at most 0xFF, so there are never more
      // than two digits, and a space becomes "%20".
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
  // The userinfo rides in a copy's host, so withoutUserinfo writes "//user@host:port" without a
  // second code path.
  if (userinfo.empty() || !hasAuthority) return withoutUserinfo();
  Url copy = *this;
  copy.host = userinfo + "@" + host;
  return copy.withoutUserinfo();
}

util::Result<Url> ParseUrl(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      return util::Result<Url>::failure(util::UrlParseError(text, {"invalid control character in URL"}, true));
    }
  }
  auto ref = util::ParseUrlReference(text);
  if (ref.err) return util::Result<Url>::failure(*ref.err);
  Url url;
  url.scheme = ref.value.scheme;
  const std::optional<std::string_view> authority = util::AuthorityOf(text);
  url.hasAuthority = authority.has_value();
  url.userinfo = ref.value.user;
  // The reader's host, taken from the text itself, so that an error can tell where what
  // it quotes lies (npos + 1 is 0: an authority without "@" is all host).
  const std::string_view hostPort = authority ? authority->substr(authority->rfind('@') + 1) : std::string_view();
  util::HostAndPort parts;
  if (auto fault = util::SplitHostPort(hostPort, parts)) {
    return util::Result<Url>::failure(util::UrlParseError(text, *fault, true));
  }
  url.host = std::string(parts.host);
  url.port = std::string(parts.port);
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
  // A reference starting with "//" keeps its own host and path but takes the base's scheme.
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
  // With no path, base "/a/b?x" and reference "?y" give "/a/b?y"; a reference with no query of its
  // own keeps the base's.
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
    // Merges after the base's last slash: base "/a/b" with "c/../d" gives "/a/c/../d", then
    // "/a/d".
    const auto slash = base.path.rfind('/');
    const std::string merged = (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + ref.path;
    out.path = removeDotSegments(merged);
  }
  out.hasQuery = ref.hasQuery;
  out.rawQuery = ref.rawQuery;
  return {out, std::nullopt};
}

}  // namespace http
