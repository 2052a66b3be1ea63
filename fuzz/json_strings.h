#pragma once
// What a JSON reader makes of a text's strings: every key and string value with its
// escapes undone, as the answers' decoder reads them (RapidJSON, behind the same
// preparation of its input). The targets that check the token's hiding in raw answers
// use it as the judge of what an answer spells, apart from the hiding's own reading of
// escapes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/reader.h>

#include "json/reader_input.h"
#include "util/ascii.h"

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
  const json::ReaderInput input(text);
  if (input.cutAtNul()) return std::nullopt;
  // The reader stops at a NUL, and scans 16 bytes at a time: room for a whole last block.
  std::string padded(input.text());
  padded.append(16, '\0');
  rapidjson::StringStream stream(padded.c_str());
  rapidjson::Reader reader;
  if (reader.Parse<rapidjson::kParseIterativeFlag>(stream, collector).IsError()) return std::nullopt;
  return std::move(collector.strings);
}

enum class LetterCase { kAsWritten, kAny };

// Whether `text` is well-formed JSON one of whose keys or strings holds `part`, its ASCII
// letters as written or in any case.
inline bool AnyJsonStringHolds(std::string_view text, std::string_view part,
                               LetterCase letterCase = LetterCase::kAsWritten) {
  const auto strings = JsonStrings(text);
  if (!strings) return false;
  const auto compared = [letterCase](std::string_view piece) {
    return letterCase == LetterCase::kAny ? util::AsciiLowerText(piece) : std::string(piece);
  };
  const std::string sought = compared(part);
  for (const std::string& string : *strings) {
    if (compared(string).find(sought) != std::string::npos) return true;
  }
  return false;
}

}  // namespace fuzz_support
