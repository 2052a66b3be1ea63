/*
 * Changes the case of UTF-8 text one code point at a time. LowerText lowers every code point,
 * while TitleWords raises only the first code point of each word. Both decode with
 * json::DecodeRune and re-encode with json::AppendRune, so the output's byte length can differ
 * from the input's. ASCII is mapped directly. Other code points go through one C.UTF-8 locale
 * loaded on first use, and when that locale is missing they are left unchanged.
 */
#include "model/text_case.h"

#include <locale.h>
#include <wctype.h>

#include "json/utf8.h"
#include "util/ascii.h"

namespace model {
namespace {

// glibc's built-in C.UTF-8 locale carries the Unicode simple case mappings. Should it be
// missing, only ASCII letters change case, which is still right for every word the
// service sends.
struct CaseTables {
  // newlocale returns 0 on failure, and every mapping function tests for that before using the
  // locale.
  locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  // When the locale knows no "totitle" mapping, this stays zero and titleRune falls back to upper
  // case.
  wctrans_t toTitle = locale ? wctrans_l("totitle", locale) : wctrans_t{};
};

const CaseTables& caseTables() {
  // A function-local static is built once, on first call, and its locale is kept for the whole
  // run.
  static const CaseTables tables;
  return tables;
}

char32_t lowerRune(char32_t r) {
  if (r < 0x80) return static_cast<unsigned char>(util::AsciiLower(static_cast<char>(r)));
  const CaseTables& t = caseTables();
  return t.locale ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(r), t.locale)) : r;
}

char32_t titleRune(char32_t r) {
  if (r < 0x80) return static_cast<unsigned char>(util::AsciiUpper(static_cast<char>(r)));
  const CaseTables& t = caseTables();
  if (!t.locale) return r;
  if (t.toTitle) return static_cast<char32_t>(towctrans_l(static_cast<wint_t>(r), t.toTitle, t.locale));
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(r), t.locale));
}

// The Unicode White_Space characters outside ASCII.
bool isNonAsciiSpace(char32_t r) {
  switch (r) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

bool isSeparator(char32_t r) {
  if (r < 0x80) {
    // An underscore joins words, so "rolling_back" becomes "Rolling_back" while "ramp-up" becomes
    // "Ramp-Up".
    bool wordChar = util::IsAsciiLetterOrDigit(static_cast<char>(r)) || r == '_';
    return !wordChar;
  }
  return isNonAsciiSpace(r);
}

}  // namespace

std::string LowerText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    json::Rune rune = json::DecodeRune(text.substr(i));
    json::AppendRune(out, lowerRune(rune.value));
    i += rune.width;
  }
  return out;
}

std::string TitleWords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool wordStart = true;
  std::size_t i = 0;
  while (i < text.size()) {
    json::Rune rune = json::DecodeRune(text.substr(i));
    json::AppendRune(out, wordStart ? titleRune(rune.value) : rune.value);
    // The test is made on the input code point, not on its mapped form.
    wordStart = isSeparator(rune.value);
    i += rune.width;
  }
  return out;
}

}  // namespace model
