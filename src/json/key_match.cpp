/*
 * Finds the field a JSON member name fills: an exact key match anywhere in the table wins over an
 * earlier key that is only equal under case folding.
 */
#include "json/key_match.h"

#include "json/utf8.h"
#include "util/ascii.h"

namespace json {
namespace {


}  // namespace

// Walks the key byte by byte while n moves through name, by a character's full width for
// non-ASCII; e.g. name "ſtatus" matches key "status" with n stepping 2 bytes past the long s, and
// the final check rejects a name with bytes left over.
bool FoldEqual(std::string_view key, std::string_view name) {
  std::size_t n = 0;
  for (char k : key) {
    if (n >= name.size()) return false;
    const auto c = static_cast<unsigned char>(name[n]);
    if (c < 0x80) {
      if (util::AsciiUpper(static_cast<char>(c)) != util::AsciiUpper(k)) return false;
      ++n;
      continue;
    }
    const Rune rune = DecodeRune(name.substr(n));
    const char folded = util::AsciiUpper(k);
    const bool kelvin = rune.value == 0x212A && folded == 'K';
    const bool longS = rune.value == 0x017F && folded == 'S';
    if (!rune.valid || !(kelvin || longS)) return false;
    n += rune.width;
  }
  return n == name.size();
}

const Field* MatchField(const RecordTable& table, std::string_view name) {
  for (const Field& field : table.fields) {
    if (field.key == name) return &field;
  }
  for (const Field& field : table.fields) {
    if (FoldEqual(field.key, name)) return &field;
  }
  return nullptr;
}

}  // namespace json
