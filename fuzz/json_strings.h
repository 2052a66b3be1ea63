#pragma once
// What a JSON reader makes of a text's strings: every key and string value with its
// escapes undone, as RapidJSON reads them. The targets that check the token's hiding in
// raw answers use it as the judge of what an answer spells, independent of the hiding's
// own reading of escapes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/reader.h>

namespace fuzz_support {

// Every key and string of `text`, or nothing when `text` is not one well-formed JSON value.
inline std::optional<std::vector<std::string>> JsonStrings(std::string_view text) {
  struct Collector : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Collector> {
    std::vector<std::string> strings;
    bool String(const char* str, rapidjson::SizeType length, bool) {
      strings.emplace_back(str, length);
      return true;
    }
    bool Key(const char* str, rapidjson::SizeType length, bool copy) { return String(str, length, copy); }
  } collector;
  // A copy that ends in a NUL, which the reader's string stream stops at.
  const std::string terminated(text);
  if (terminated.find('\0') != std::string::npos) return std::nullopt;
  rapidjson::StringStream stream(terminated.c_str());
  rapidjson::Reader reader;
  if (reader.Parse<rapidjson::kParseIterativeFlag>(stream, collector).IsError()) return std::nullopt;
  return std::move(collector.strings);
}

}  // namespace fuzz_support
