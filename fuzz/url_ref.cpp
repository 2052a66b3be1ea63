// Endpoint URLs, as the environment variable or the host's API endpoint give them.
#include <cctype>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "util/redacted_url.h"
#include "util/url_ref.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz_support::AsText(data, size);
  util::SchemeOf(text);
  util::Result<util::UrlReference> parsed = util::ParseUrlReference(text);
  if (parsed.err) return 0;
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
