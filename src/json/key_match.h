#pragma once
// Matching of JSON member names to field keys.
#include <string_view>

#include "json/field_table.h"

namespace json {

// True when `name` equals the ASCII `key` under Unicode simple case folding: ASCII
// letters in either case, U+212A KELVIN SIGN for k and U+017F LATIN SMALL LETTER LONG S
// for s (the only non-ASCII characters that fold onto ASCII ones).
bool FoldEqual(std::string_view key, std::string_view name);

// The field `name` fills: the one whose key is exactly `name`, else the first in
// declaration order that is equal under case folding, else none.
const Field* MatchField(const RecordTable& table, std::string_view name);

}  // namespace json
