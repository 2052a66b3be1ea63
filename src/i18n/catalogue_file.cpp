#include "i18n/catalogue_file.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <memory>
#include <string_view>
#include <utility>

#include "util/quote.h"

namespace quillmar::i18n {
namespace {

constexpr std::string_view kJsonSuffix = ".json";

// Every "{{" must open a "{{.Name}}" placeholder, the only action the filler knows;
// anything else would print as raw template text, so it is refused at load time.
// Returns the offset of the first bad "{{", or npos.
std::size_t firstMalformedAction(std::string_view text) {
  for (std::size_t open = text.find("{{"); open != std::string_view::npos; open = text.find("{{", open + 2)) {
    if (PlaceholderLengthAt(text, open) == 0) return open;
  }
  return std::string_view::npos;
}

std::string_view text(const rapidjson::Value& value) { return {value.GetString(), value.GetStringLength()}; }

// RapidJSON's SIMD scans (RAPIDJSON_SSE2) read whole aligned 16-byte blocks, up to 15
// bytes past the terminating NUL; this much spare room keeps those reads inside the buffer.
constexpr std::size_t kScanPadding = 16;

void parseInPlace(rapidjson::Document& document, std::string& bytes, Utf8Check check) {
  if (bytes.capacity() < bytes.size() + kScanPadding) bytes.reserve(bytes.size() + kScanPadding);
  // Without encoding validation RapidJSON copies strings a block at a time.
  if (check == Utf8Check::kDoneAtBuild) {
    document.ParseInsitu<rapidjson::kParseDefaultFlags>(bytes.data());
  } else {
    document.ParseInsitu<rapidjson::kParseValidateEncodingFlag>(bytes.data());
  }
}

}  // namespace

util::Result<std::vector<CatalogueEntry>> ParseCatalogue(std::string& bytes, const std::string& fileName,
                                                         Utf8Check check) {
  using Entries = util::Result<std::vector<CatalogueEntry>>;
  auto where = [&] { return "catalogue " + fileName + ": "; };
  rapidjson::Document document;
  parseInPlace(document, bytes, check);
  if (document.HasParseError()) {
    return Entries::failure(where() + "invalid JSON at byte " + std::to_string(document.GetErrorOffset()) + ": " +
                            rapidjson::GetParseError_En(document.GetParseError()));
  }
  if (!document.IsArray()) return Entries::failure(where() + "the top-level value is not an array");

  std::vector<CatalogueEntry> entries;
  entries.reserve(document.Size());
  for (rapidjson::SizeType index = 0; index < document.Size(); ++index) {
    const rapidjson::Value& record = document[index];
    auto which = [&] { return where() + "entry " + std::to_string(index + 1); };
    if (!record.IsObject()) return Entries::failure(which() + " is not an object");
    auto id = record.FindMember("id");
    if (id == record.MemberEnd() || !id->value.IsString()) return Entries::failure(which() + " has no text \"id\"");
    CatalogueEntry entry{text(id->value), {}};
    auto translation = record.FindMember("translation");
    if (translation != record.MemberEnd()) {
      if (!translation->value.IsString()) return Entries::failure(which() + ": \"translation\" is not a text");
      entry.translation = text(translation->value);
    }
    std::size_t bad = firstMalformedAction(entry.translation);
    if (bad != std::string_view::npos) {
      return Entries::failure(which() + ": the translation of " + util::QuoteText(entry.id) +
                              " is not a well-formed template: \"{{\" at byte " + std::to_string(bad) +
                              " does not open a {{.Name}} placeholder");
    }
    entries.push_back(entry);
  }
  return Entries{std::move(entries), std::nullopt};
}

util::Error LoadCatalogueFile(const std::string& fileName, std::string bytes, Utf8Check check) {
  std::string_view name(fileName);
  if (name.size() <= kJsonSuffix.size() || !name.ends_with(kJsonSuffix)) {
    return "catalogue " + fileName + ": not a \".json\" file";
  }
  // The registry keeps the parsed bytes, which the entries point into.
  auto text = std::make_shared<std::string>(std::move(bytes));
  util::Result<std::vector<CatalogueEntry>> entries = ParseCatalogue(*text, fileName, check);
  if (!entries.ok()) return entries.err;
  RegisterEntries(std::string(name.substr(0, name.size() - kJsonSuffix.size())), std::move(text), entries.value);
  return std::nullopt;
}

}  // namespace quillmar::i18n
