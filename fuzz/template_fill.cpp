// The template filler. Input: the template, then NUL-separated name and value pairs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "i18n/translate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Split gives at least one piece, so pieces[0] always exists.
  const std::vector<std::string> pieces = fuzz_support::Split(fuzz_support::AsText(data, size), '\0');
  quillmar::TemplateData values;
  // Pairs are pieces 1 and 2, 3 and 4, and so on; a trailing name without a value is dropped, and
  // a repeated name keeps its last value.
  for (std::size_t i = 1; i + 1 < pieces.size(); i += 2) values[pieces[i]] = pieces[i + 1];
  const std::string& text = pieces[0];
  const std::string filled = quillmar::myT(text, values);
  if (text.find("{{") == std::string::npos && filled != text) {
    fuzz_support::Fail("a text without placeholders is left as it is", text);
  }
  return 0;
}
