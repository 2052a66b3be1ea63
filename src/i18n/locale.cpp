/*
 * Chooses a command's locale from LANG, or else from the configured one, and loads its embedded
 * catalogue. getSupportedLocale normalises and matches the name, falling back to en_US with a
 * warning when there is no embedded catalogue for it. initWithLocale then registers that catalogue
 * and returns its translate function, ending the process if loading fails.
 */
#include "i18n/locale.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "i18n/catalogue_file.h"
#include "i18n/resources.h"
#include "util/output.h"
#include "util/process.h"

namespace quillmar {
namespace {

constexpr std::array<std::string_view, 10> SUPPORTED_LOCALES = {
    "en_US", "de", "es", "fr", "it", "ja", "ko", "pt_BR", "zh_Hans", "zh_Hant",
};

constexpr std::string_view kDefaultLocale = "en_US";

bool hasEmbeddedCatalogue(std::string_view locale) { return locale == "en_US" || locale == "fr"; }

// Exact name, language prefix, or language_REGION prefix; all case-sensitive, so
// "FR" or "zh_CN" match nothing.
std::string_view matchSupportedLocale(std::string_view locale2) {
  // Entries are tried in order, each against the exact name, its first two characters and its
  // first five. For example, "fr_CA.UTF-8" matches "fr".
  for (std::string_view entry : SUPPORTED_LOCALES) {
    if (entry == locale2) return entry;
    if (locale2.size() >= 2 && entry == locale2.substr(0, 2)) return entry;
    if (locale2.size() >= 6 && entry == locale2.substr(0, 5)) return entry;
  }
  if (locale2 == "zh_cn" || locale2 == "zh_sg") return "zh_Hans";
  if (locale2 == "zh_hk" || locale2 == "zh_tw") return "zh_Hant";
  return {};
}

}  // namespace

std::pair<std::string, std::string> getSupportedLocale(const std::string& localeInConfig) {
  const char* lang = std::getenv("LANG");
  std::string locale = (lang != nullptr && *lang != '\0') ? std::string(lang) : localeInConfig;
  if (locale.empty()) return {std::string(kDefaultLocale), ""};

  std::string locale2 = locale;
  // Only the first dash becomes an underscore, so "pt-BR" matches "pt_BR".
  if (std::size_t dash = locale2.find('-'); dash != std::string::npos) locale2[dash] = '_';

  std::string_view chosen = matchSupportedLocale(locale2);
  // A supported locale without an embedded catalogue, such as "de", also falls back, and so does
  // an empty match.
  if (hasEmbeddedCatalogue(chosen)) return {std::string(chosen), ""};
  return {std::string(kDefaultLocale), "Using en_US because the configured locale is not supported: " + locale};
}

util::Error loadFromAsset(const std::string& locale) {
  std::string assetName = locale + ".json";
  std::string assetKey = "i18n/messages/" + assetName;
  util::Result<std::string> bytes = resources::Asset(assetKey);
  if (!bytes.ok()) return bytes.err;
  // The embedded bytes were checked as UTF-8 at build time, so parsing skips that check.
  return i18n::LoadCatalogueFile(assetName, std::move(bytes.value), i18n::Utf8Check::kDoneAtBuild);
}

TranslateFunc initWithLocale(const std::string& locale) {
  if (util::Error err = loadFromAsset(locale)) {
    util::WriteStdout("Error loading the message catalogue for locale " + locale + ": " + *err + "\n");
    util::ExitProcess(1);
  }
  return i18n::TranslateFuncFor(locale);
}

}  // namespace quillmar
