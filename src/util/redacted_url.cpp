/*
 * Finds the password in a URL's user information and replaces it with "***", both for URLs shown
 * to users and for the text of URL parse errors. passwordIn locates the span: it uses the parsed
 * authority when that is well formed, and otherwise scans up to the last '@'. withHidden splices
 * in the placeholder. UrlParseError also cuts off the fragment, hides the password inside the
 * fault's quoted piece, and turns the message into one visible line.
 */
#include "util/redacted_url.h"

#include <functional>
#include <optional>

#include "util/hidden_prefix.h"
#include "util/visible_text.h"

namespace util {
namespace {

constexpr std::string_view kHidden = "***";

// Offsets [begin, end) of the password in a text.
struct Span {
  std::size_t begin;
  std::size_t end;
};

std::optional<Span> passwordIn(std::string_view url) {
  // Most texts hold no user information at all.
  const std::size_t lastAt = url.rfind('@');
  // Without an '@' there is no user information, so no parsing is needed.
  if (lastAt == std::string_view::npos) return std::nullopt;

  if (HasWellFormedAuthority(url)) {
    const std::string_view authority = *AuthorityOf(url);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::nullopt;
    // The password runs from the first ':' before the authority's last '@': in "u:p:q@h" it is
    // "p:q".
    const std::size_t colon = authority.substr(0, at).find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::size_t authorityStart = static_cast<std::size_t>(authority.data() - url.data());
    return Span{authorityStart + colon + 1, authorityStart + at};
  }

  const std::size_t firstDelimiter = url.find_first_of("/?#");
  // User information starts after "//" when that is the first delimiter, otherwise at the text's
  // start: "a:b@c" gives colon 1 and span [2, 3), which hides "b".
  const std::size_t userStart =
      firstDelimiter != std::string_view::npos && url.substr(firstDelimiter, 2) == "//" ? firstDelimiter + 2 : 0;
  const std::size_t colon = url.find(':', userStart);
  if (colon == std::string_view::npos || colon > lastAt) return std::nullopt;
  // A '/', '?' or '#' before the colon means the colon lies in a path, query or fragment rather
  // than in user information.
  if (url.substr(userStart, colon - userStart).find_first_of("/?#") != std::string_view::npos) return std::nullopt;
  return Span{colon + 1, lastAt};
}

// Whether `piece`, a view into `text`, overlaps `span`.
bool overlaps(std::string_view text, std::string_view piece, Span span) {
  const std::less<const char*> before;
  // std::less orders any two pointers, so a piece from another buffer can be compared; such a
  // piece, or an empty one, never overlaps.
  if (piece.empty() || before(piece.data(), text.data()) || before(text.data() + text.size(), piece.data())) {
    return false;
  }
  const std::size_t begin = static_cast<std::size_t>(piece.data() - text.data());
  return begin < span.end && begin + piece.size() > span.begin;
}


std::string withHidden(std::string_view url, const std::optional<Span>& password) {
  if (!password) return std::string(url);
  std::string shown(url.substr(0, password->begin));
  return shown.append(kHidden).append(url.substr(password->end));
}

}  // namespace

std::string RedactedUrl(std::string_view url) { return withHidden(url, passwordIn(url)); }

std::string UrlParseError(std::string_view text, const UrlFault& fault, bool withFragment) {
  const std::optional<Span> password = passwordIn(text);
  std::string shown = withHidden(text, password);
  if (!withFragment) {
    // No "#" comes before the password: the first one after it starts the fragment.
    const std::size_t afterPassword = password ? password->begin + kHidden.size() : 0;
    // When no '#' follows, the cut is npos, and HiddenPrefix keeps the whole text.
    shown = HiddenPrefix(shown, shown.find('#', afterPassword));
  }
  std::string reason = fault.reason;
  // When the faulty piece overlaps the password, the text between the reason's first and last
  // double quote becomes the placeholder.
  if (password && overlaps(text, fault.piece, *password)) {
    const std::size_t open = reason.find('"');
    const std::size_t close = reason.rfind('"');
    if (open != std::string::npos && close > open) reason.replace(open + 1, close - open - 1, kHidden);
  }
  return VisibleOneLine("parse " + shown + ": " + reason);
}

}  // namespace util
