#include "i18n/catalogue_file.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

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

std::string text(const rapidjson::Value& value) { return std::string(value.GetString(), value.GetStringLength()); }

}  // namespace

util::Result<std::vector<CatalogueEntry>> ParseCatalogue(std::string& bytes, const std::string& fileName) {
  using Entries = util::Result<std::vector<CatalogueEntry>>;
  const std::string where = "catalogue " + fileName + ": ";
  rapidjson::Document document;
  document.ParseInsitu<rapidjson::kParseValidateEncodingFlag>(bytes.data());
  if (document.HasParseError()) {
    return Entries::failure(where + "invalid JSON at byte " + std::to_string(document.GetErrorOffset()) + ": " +
                            rapidjson::GetParseError_En(document.GetParseError()));
  }
  if (!document.IsArray()) return Entries::failure(where + "the top-level value is not an array");

  std::vector<CatalogueEntry> entries;
  entries.reserve(document.Size());
  for (rapidjson::SizeType index = 0; index < document.Size(); ++index) {
    const rapidjson::Value& record = document[index];
    const std::string which = where + "entry " + std::to_string(index + 1);
    if (!record.IsObject()) return Entries::failure(which + " is not an object");
    auto id = record.FindMember("id");
    if (id == record.MemberEnd() || !id->value.IsString()) return Entries::failure(which + " has no text \"id\"");
    CatalogueEntry entry{text(id->value), ""};
    auto translation = record.FindMember("translation");
    if (translation != record.MemberEnd()) {
      if (!translation->value.IsString()) return Entries::failure(which + ": \"translation\" is not a text");
      entry.translation = text(translation->value);
    }
    std::size_t bad = firstMalformedAction(entry.translation);
    if (bad != std::string_view::npos) {
      return Entries::failure(which + ": the translation of " + util::QuoteText(entry.id) +
                              " is not a well-formed template: \"{{\" at byte " + std::to_string(bad) +
                              " does not open a {{.Name}} placeholder");
    }
    entries.push_back(std::move(entry));
  }
  return Entries{std::move(entries), std::nullopt};
}

util::Error LoadCatalogueFile(const std::string& fileName, std::string bytes) {
  std::string_view name(fileName);
  if (name.size() <= kJsonSuffix.size() || !name.ends_with(kJsonSuffix)) {
    return "catalogue " + fileName + ": not a \".json\" file";
  }
  util::Result<std::vector<CatalogueEntry>> entries = ParseCatalogue(bytes, fileName);
  if (!entries.ok()) return entries.err;
  RegisterEntries(std::string(name.substr(0, name.size() - kJsonSuffix.size())), entries.value);
  return std::nullopt;
}

}  // namespace quillmar::i18n
