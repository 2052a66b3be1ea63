#pragma once
// The locale of a command, from LANG or the host's configured language, and the
// loading of its embedded catalogue.
#include <string>
#include <utility>

#include "i18n/translate.h"
#include "util/result.h"

namespace quillmar {

// Returns (locale, localeWarning); the warning is empty when there is nothing to say.
// The locale is always one with an embedded catalogue: "en_US" or "fr".
std::pair<std::string, std::string> getSupportedLocale(const std::string& localeInConfig);
// Loads the locale's catalogue and returns its translate function. A catalogue that
// cannot be loaded (only a damaged build) ends the process with status 1, after a
// message on standard output: the system never runs without a translate function.
TranslateFunc initWithLocale(const std::string& locale);
// Registers the embedded catalogue "i18n/messages/<locale>.json" under the locale.
util::Error loadFromAsset(const std::string& locale);

}  // namespace quillmar
