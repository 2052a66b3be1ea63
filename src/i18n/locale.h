#pragma once
// The locale of a command, from LANG or the host's configured language, and the
// loading of its embedded catalogue.
#include <string>
#include <utility>

#include "i18n/translate.h"
#include "util/result.h"

namespace quillmar {

// Returns (locale, localeWarning); the warning is empty when there is nothing to say.
std::pair<std::string, std::string> getSupportedLocale(const std::string& localeInConfig);
// Loads the locale's catalogue and returns its translate function.
TranslateFunc initWithLocale(const std::string& locale);
util::Error loadFromAsset(const std::string& locale);

}  // namespace quillmar
