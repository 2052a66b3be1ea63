#include "util/redacted_url.h"

#include <algorithm>

namespace util {

std::string RedactedUrl(std::string_view url) {
  // Only a "//" before any path, query or fragment opens an authority; one later on is
  // part of a path and holds no password.
  const std::size_t firstDelimiter = url.find_first_of("/?#");
  if (firstDelimiter == std::string_view::npos || url.substr(firstDelimiter, 2) != "//") return std::string(url);
  const std::size_t authorityStart = firstDelimiter + 2;
  const std::size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
  const std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);

  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  const std::size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(url);

  const std::size_t passwordStart = authorityStart + colon + 1;
  const std::size_t passwordEnd = authorityStart + at;
  return std::string(url.substr(0, passwordStart)) + "***" + std::string(url.substr(passwordEnd));
}

}  // namespace util
