// Words users type or the service sends that are read by name: phases, statuses,
// algorithms, booleans, the configured locale, and the host's API endpoint from which
// the service endpoint is derived.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cmd/multi_cmd.h"
#include "flags/flag_set.h"
#include "fuzz_support.h"
#include "i18n/locale.h"
#include "model/phases.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool environmentCleared = (unsetenv("CF_QUILLMAR_ENDPOINT"), true);
  (void)environmentCleared;
  const std::string text(fuzz_support::AsText(data, size));

  util::Result<model::Phase> phase = model::ParsePhase(text);
  if (!phase.err && (phase.value < 0 || phase.value > 4)) fuzz_support::Fail("a parsed phase is 0..4", text);
  model::PhaseString(phase.value);
  model::ParseStatus(text);
  model::ParseAlgorithm(text);
  flags::ParseBool(text);
  quillmar::getSupportedLocale(text);

  quillmar::MultiCmd c;
  util::Result<std::string> endpoint = c.getCalculatedServiceEndpoint("CF_QUILLMAR_ENDPOINT", text);
  if (!endpoint.err && endpoint.value.rfind("https://", 0) != 0) {
    fuzz_support::Fail("a derived service endpoint is https", endpoint.value);
  }
  return 0;
}
