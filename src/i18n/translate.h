#pragma once
// Message templates and the process-wide translate function.
//
// A message id is the English text; "{{.Name}}" placeholders are filled from a map of
// texts (callers turn integers, durations and errors into their text form first).
// A missing value prints "<no value>"; values are inserted verbatim, never re-filled.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar {

using TemplateData = std::map<std::string, std::string>;

// Fills every "{{.Name}}" of `text` from `data`; no catalogue lookup.
std::string myT(std::string_view text, const TemplateData& data);

// The length of the "{{.Name}}" placeholder that starts at `open` in `text` (Name: a
// letter or "_", then letters, digits or "_"), or 0 when none starts there. The one
// rule for what the filler fills and what a catalogue may hold.
std::size_t PlaceholderLengthAt(std::string_view text, std::size_t open);

// Translates `id` in one locale: the catalogue's translation (or the id itself when
// the catalogue lacks it), then filled when it contains "{{".
using TranslateFunc = std::function<std::string(std::string_view id, const TemplateData* data)>;

// The current translate function (English at start-up; the flag handling replaces it).
std::string T(std::string_view id);
std::string T(std::string_view id, const TemplateData& data);
void SetTranslateFunc(TranslateFunc translate);

namespace i18n {

// One message of a catalogue. The texts are views: into the catalogue's own bytes when
// it is parsed, so that loading one copies no text.
struct CatalogueEntry {
  std::string_view id;
  std::string_view translation;
};

// Catalogues registered so far, by language; entries merge into a language's table
// (a later non-empty translation replaces an earlier one). Grows only. Nothing is
// copied: the entries' texts lie in `text`, which the registry keeps.
void RegisterEntries(const std::string& language, std::shared_ptr<const std::string> text,
                     const std::vector<CatalogueEntry>& entries);

// The translate function reading only `language`'s registered catalogue.
TranslateFunc TranslateFuncFor(const std::string& language);

// Forgets every registered catalogue (tests).
void ResetRegistryForTesting();

}  // namespace i18n
}  // namespace quillmar
