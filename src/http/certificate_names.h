#pragma once
// The subject names of root certificates, read from their DER without a TLS library, so
// that a root can be found by the name a certificate gives as its issuer before it is
// parsed. OpenSSL compares names in a canonical form (string types as UTF-8, ASCII
// letters in lower case, blanks trimmed and runs of them made one), so a name's DER
// alone does not find every root that OpenSSL would take for its issuer.
#include <cstdint>
#include <optional>
#include <string_view>

namespace http {

// The subject Name (its whole DER element) of the X.509 certificate `der`; nothing when
// `der` does not have a certificate's outline.
std::optional<std::string_view> CertificateSubject(std::string_view der);

// A key of the DER Name `name` that is the same for any two names OpenSSL compares
// equal: it is made of the attribute types and of the ASCII letters, in lower case, and
// digits of the values, read in each string type's own encoding; the order of the
// attributes within one relative name does not count. Names that are not equal may
// share a key. Nothing when `name` is no DER Name.
std::optional<std::uint64_t> NameMatchKey(std::string_view name);

}  // namespace http
