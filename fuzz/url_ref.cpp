// Endpoint URLs, as the environment variable or the host's API endpoint give them.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "util/redacted_url.h"
#include "util/url_ref.h"

namespace {

// Text that does not parse with an authority: what RedactedUrl hides runs from a ":" to
// the text's last "@", and nothing else changes.
void checkHiddenToTheLastAt(std::string_view text, std::string_view shown) {
  if (shown == text) return;
  const std::size_t lastAt = text.rfind('@');
  const std::string_view tail = lastAt == std::string_view::npos ? std::string_view() : text.substr(lastAt);
  const std::size_t kept = shown.size() - std::min(shown.size(), tail.size() + 3);  // before the "***"
  if (tail.empty() || shown.size() < tail.size() + 4 || shown.substr(kept) != std::string("***") + std::string(tail) ||
      shown[kept - 1] != ':' || text.substr(0, kept) != shown.substr(0, kept)) {
    fuzz_support::Fail("a password that does not parse is hidden up to the last \"@\"", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz_support::AsText(data, size);
  util::SchemeOf(text);
  util::Result<util::UrlReference> parsed = util::ParseUrlReference(text);
  if (!util::HasWellFormedAuthority(text)) {
    checkHiddenToTheLastAt(text, util::RedactedUrl(text));
    return 0;
  }
  if (parsed.err) fuzz_support::Fail("a well-formed authority reads", text);
  for (char c : parsed.value.scheme) {
    if (std::isupper(static_cast<unsigned char>(c))) fuzz_support::Fail("schemes are lower-cased", parsed.value.scheme);
  }
  // The shown form must find the same user information as the reader, or a password
  // could stay visible (or a host be garbled).
  const std::size_t colon = parsed.value.user.find(':');
  if (colon == std::string::npos) return 0;
  const util::Result<util::UrlReference> shown = util::ParseUrlReference(util::RedactedUrl(text));
  if (shown.err || shown.value.user != parsed.value.user.substr(0, colon + 1) + "***" ||
      shown.value.host != parsed.value.host || shown.value.path != parsed.value.path ||
      shown.value.rawQuery != parsed.value.rawQuery || shown.value.fragment != parsed.value.fragment) {
    fuzz_support::Fail("a redacted URL differs only in its password", text);
  }
  return 0;
}
