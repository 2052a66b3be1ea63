#include "i18n/translate.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "util/ascii.h"

namespace quillmar {
namespace {

std::string fill(std::string_view text, const TemplateData* data) {
  std::string out;
  out.reserve(text.size() + 32);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t open = text.find("{{.", i);
    if (open == std::string_view::npos) break;
    std::size_t length = PlaceholderLengthAt(text, open);
    if (length == 0) {
      out.append(text.substr(i, open + 3 - i));
      i = open + 3;
      continue;
    }
    out.append(text.substr(i, open - i));
    std::string name(text.substr(open + 3, length - 5));
    const std::string* value = nullptr;
    if (data != nullptr) {
      auto found = data->find(name);
      if (found != data->end()) value = &found->second;
    }
    out += value != nullptr ? *value : std::string("<no value>");
    i = open + length;
  }
  out.append(text.substr(i));
  return out;
}

// One language's entries in the order they were registered, as views into `texts`, the
// bytes of the catalogues they came from, which it keeps alive. A lookup takes the last
// non-empty translation of the id, which is the merging rule itself. A catalogue holds
// about 150 entries and a process looks up a few dozen ids: scanning for them costs
// less than building an index of every entry at each start.
struct Catalogue {
  std::vector<std::shared_ptr<const std::string>> texts;
  std::vector<i18n::CatalogueEntry> entries;

  std::string_view translationOf(std::string_view id) const {
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      if (!entry->translation.empty() && entry->id == id) return entry->translation;
    }
    return {};
  }
};

std::mutex gRegistryMutex;
std::unordered_map<std::string, std::shared_ptr<Catalogue>>& registry() {
  static std::unordered_map<std::string, std::shared_ptr<Catalogue>> languages;
  return languages;
}

std::mutex gTranslateMutex;
TranslateFunc& currentTranslate() {
  static TranslateFunc translate = i18n::TranslateFuncFor("en_US");
  return translate;
}

TranslateFunc translateFunc() {
  std::lock_guard<std::mutex> lock(gTranslateMutex);
  return currentTranslate();
}

}  // namespace

std::size_t PlaceholderLengthAt(std::string_view text, std::size_t open) {
  auto isNameStart = [](char c) { return util::IsAsciiLetter(c) || c == '_'; };
  auto isNameChar = [&](char c) { return isNameStart(c) || util::IsAsciiDigit(c); };
  if (open > text.size() || text.substr(open, 3) != "{{.") return 0;
  std::size_t end = open + 3;
  if (end >= text.size() || !isNameStart(text[end])) return 0;
  while (end < text.size() && isNameChar(text[end])) ++end;
  if (text.substr(end, 2) != "}}") return 0;
  return end + 2 - open;
}

std::string myT(std::string_view text, const TemplateData& data) { return fill(text, &data); }

std::string T(std::string_view id) { return translateFunc()(id, nullptr); }
std::string T(std::string_view id, const TemplateData& data) { return translateFunc()(id, &data); }

void SetTranslateFunc(TranslateFunc translate) {
  std::lock_guard<std::mutex> lock(gTranslateMutex);
  currentTranslate() = std::move(translate);
}

namespace i18n {

void RegisterEntries(const std::string& language, std::shared_ptr<const std::string> text,
                     const std::vector<CatalogueEntry>& entries) {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  auto& slot = registry()[language];
  // Copy on write: translate functions already handed out keep a consistent table.
  auto merged = slot ? std::make_shared<Catalogue>(*slot) : std::make_shared<Catalogue>();
  merged->texts.push_back(std::move(text));
  merged->entries.insert(merged->entries.end(), entries.begin(), entries.end());
  slot = std::move(merged);
}

TranslateFunc TranslateFuncFor(const std::string& language) {
  return [language](std::string_view id, const TemplateData* data) {
    std::shared_ptr<Catalogue> catalogue;
    {
      std::lock_guard<std::mutex> lock(gRegistryMutex);
      auto found = registry().find(language);
      if (found != registry().end()) catalogue = found->second;
    }
    std::string_view text = id;
    if (catalogue) {
      std::string_view translation = catalogue->translationOf(id);
      if (!translation.empty()) text = translation;
    }
    if (text.find("{{") == std::string_view::npos) return std::string(text);
    return fill(text, data);
  };
}

void ResetRegistryForTesting() {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  registry().clear();
}

}  // namespace i18n
}  // namespace quillmar
