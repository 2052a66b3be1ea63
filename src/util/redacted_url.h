#pragma once
// A URL as it may be shown: in an error, a trace or a listing, a password typed into
// the address must not be read over a shoulder or land in a log.
#include <string>
#include <string_view>

#include "util/url_ref.h"

namespace util {

// `url` with the password of its user information replaced by "***"
// ("http://alice:***@host/"); everything else, a user name without a password
// included, stays as typed. The password is the part of an address that is secret by
// its nature; the rest is kept because it tells the reader which service and which
// account are meant. An empty password is shown as "***" too, so that the shown form
// tells of a password only that one was typed, not how long it is or whether it is
// empty.
//
// Where the password lies depends on whether the text parses as an address with an
// authority (HasWellFormedAuthority: it reads as a URL reference, and the host and
// port after the authority's last "@" are well-formed):
// - when it does, the password is what follows the first ":" of the user information
//   (what precedes the authority's last "@"), even when empty; an "@" or ":" in the
//   path, query or fragment is no user information;
// - when it does not, a password may hold the "/", "?" or "#" that ended the authority
//   too early, or the text may have no scheme at all ("alice:pw@host"). The user name
//   begins after a "//" that comes before any other "/", "?" or "#", or else at the
//   start, and holds none of them; the password runs from the first ":" after it to the
//   text's last "@", so "http://alice:pw/x@host" is shown as "http://alice:***@host".
std::string RedactedUrl(std::string_view url);

// The error text for a URL text that was refused: "parse <url>: <reason>", where <url>
// is RedactedUrl(text), cut before its first "#" after the password unless
// `withFragment`; a piece the reason quotes that lies in the password, even in part, is
// shown as "***" too. The whole is in its visible form (VisibleOneLine): the text is
// the user's or a service's.
std::string UrlParseError(std::string_view text, const UrlFault& fault, bool withFragment);

}  // namespace util
