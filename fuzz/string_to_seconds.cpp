// The create command's phase durations: a duration text or a plain number of seconds.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "display/time_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  util::Result<std::int32_t> seconds = util::StringToSeconds(fuzz_support::AsText(data, size));
  if (seconds.err && seconds.value != -1) fuzz_support::Fail("a refused text gives -1", std::to_string(seconds.value));
  return 0;
}
