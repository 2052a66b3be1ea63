// The host client's config.json, and the locale chosen from its "Locale" value.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "i18n/locale.h"
#include "host/host_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  util::Result<util::CFConfigJson> config = util::DecodeCFConfigJson(fuzz_support::AsText(data, size));
  if (config.err) return 0;
  const auto [locale, warning] = quillmar::getSupportedLocale(config.value.Locale);
  if (locale != "en_US" && locale != "fr") fuzz_support::Fail("the locale has an embedded catalogue", locale);
  return 0;
}
