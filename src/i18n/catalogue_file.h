#pragma once
// Catalogue files: a UTF-8 JSON array of {"id", "translation", "modified"} records,
// one per message. Other members are ignored; a missing translation is empty.
#include <string>
#include <vector>

#include "i18n/translate.h"
#include "util/result.h"

namespace quillmar::i18n {

// Parses a catalogue's bytes in place (they are used as scratch space). Fails on
// malformed JSON or UTF-8, a record without a text "id", a translation that is not a
// text, and a translation with "{{" that is not a well-formed template.
util::Result<std::vector<CatalogueEntry>> ParseCatalogue(std::string& bytes, const std::string& fileName);

// Parses the catalogue `fileName` ("<language>.json") and registers its entries under
// that language, after those already registered; later entries win.
util::Error LoadCatalogueFile(const std::string& fileName, std::string bytes);

}  // namespace quillmar::i18n
