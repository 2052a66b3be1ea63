// Endpoint URLs, as the environment variable or the host's API endpoint give them.
#include <cctype>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "util/url_ref.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz_support::AsText(data, size);
  util::SchemeOf(text);
  util::Result<util::UrlReference> parsed = util::ParseUrlReference(text);
  if (parsed.err) return 0;
  for (char c : parsed.value.scheme) {
    if (std::isupper(static_cast<unsigned char>(c))) fuzz_support::Fail("schemes are lower-cased", parsed.value.scheme);
  }
  return 0;
}
