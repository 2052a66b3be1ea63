#pragma once
// Catalogue files: a UTF-8 JSON array of {"id", "translation", "modified"} records,
// one per message. Other members are ignored; a missing translation is empty.
#include <string>
#include <vector>

#include "i18n/translate.h"
#include "util/result.h"

namespace quillmar::i18n {

// Whether parsing checks that the catalogue is UTF-8. The catalogues built into the
// program were checked when they were embedded (tools/embed_gzip.cpp refuses anything
// else), and their gzip checksum guards them since; parsing them need not look again.
enum class Utf8Check { kValidate, kDoneAtBuild };

// Parses a catalogue's bytes in place (they are used as scratch space); the entries'
// texts are views into `bytes`. Fails on malformed JSON or UTF-8 (unless `check` says it
// was done), a record without a text "id", a translation that is not a text, and a
// translation with "{{" that is not a well-formed template.
util::Result<std::vector<CatalogueEntry>> ParseCatalogue(std::string& bytes, const std::string& fileName,
                                                         Utf8Check check = Utf8Check::kValidate);

// Parses the catalogue `fileName` ("<language>.json") and registers its entries under
// that language, after those already registered; later entries win.
util::Error LoadCatalogueFile(const std::string& fileName, std::string bytes,
                              Utf8Check check = Utf8Check::kValidate);

}  // namespace quillmar::i18n
