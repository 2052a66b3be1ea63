// Durations typed by users. What reads must print as a text that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "util/duration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz_support::AsText(data, size);
  util::Result<util::Duration> parsed = util::ParseDuration(text);
  if (parsed.err) return 0;
  const std::string printed = util::FormatDuration(parsed.value);
  util::Result<util::Duration> again = util::ParseDuration(printed);
  if (again.err) fuzz_support::Fail("a printed duration reads back", printed + " -> " + *again.err);
  if (again.value != parsed.value) fuzz_support::Fail("a printed duration keeps its value", printed);
  return 0;
}
