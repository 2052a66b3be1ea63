#include "json/reader_input.h"

#include "util/ascii.h"
#include "util/char_escape.h"

namespace json {
namespace {

// Numbers with this many integer digits, or this many exponent digits, may be past
// what RapidJSON accepts; none of them is an int32 integer, so the stand-in is safe.
constexpr std::size_t kLongIntegerDigits = 300;
constexpr std::size_t kLongExponentDigits = 3;

}  // namespace

ReaderInput::ReaderInput(std::string_view body) : text_(body) {
  std::size_t i = 0;
  while (i < text_.size()) {
    const char c = text_[i];
    if (c == '\0') break;
    if (c == '"') {
      i = scanString(i + 1);
    } else if (c == '-' || util::IsAsciiDigit(c)) {
      i = scanNumber(i);
    } else {
      ++i;
    }
  }
  if (i < text_.size()) {
    cutAtNul_ = true;
    text_ = text_.substr(0, i);
    if (repaired_) storage_.resize(i);
  }
}

char* ReaderInput::writable() {
  if (!repaired_) {
    storage_.assign(text_);
    repaired_ = true;
  }
  return storage_.data();
}

// Returns the offset after the closing quotation mark, or of a NUL byte, or the end.
std::size_t ReaderInput::scanString(std::size_t i) {
  // A copy of the view: the loop passes it to calls, which could not be trusted to leave
  // the member alone, so it would be loaded again for every byte.
  const std::string_view text = text_;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') return i + 1;
    if (c == '\0') return i;
    if (c != '\\') {
      ++i;
      continue;
    }
    const util::JsonUnicodeEscape escape = util::ReadJsonUnicodeEscape(text, i);
    if (escape.width == 0) {
      // Not a "\u" escape: skip the backslash and the escaped character (a NUL is left
      // for the caller to find).
      i += (i + 1 < text.size() && text[i + 1] != '\0') ? 2 : 1;
      continue;
    }
    if (escape.loneSurrogate) std::string_view("FFFD").copy(writable() + i + 2, 4);
    i += escape.width;
  }
  return i;
}

// Returns the offset after the number that starts at `i` (or after the part of it that
// follows the number grammar).
std::size_t ReaderInput::scanNumber(std::size_t start) {
  std::size_t i = start;
  auto digitsFrom = [&](std::size_t from) {
    std::size_t end = from;
    while (end < text_.size() && util::IsAsciiDigit(text_[end])) ++end;
    return end;
  };
  if (text_[i] == '-') ++i;
  if (i >= text_.size() || !util::IsAsciiDigit(text_[i])) return i > start ? i : start + 1;
  std::size_t integerEnd = text_[i] == '0' ? i + 1 : digitsFrom(i);
  const std::size_t integerDigits = integerEnd - i;
  i = integerEnd;
  if (i < text_.size() && text_[i] == '.') {
    std::size_t fractionEnd = digitsFrom(i + 1);
    if (fractionEnd == i + 1) return i;  // malformed: left for the reader to report
    i = fractionEnd;
  }
  std::size_t exponentDigits = 0;
  if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text_.size() && (text_[j] == '+' || text_[j] == '-')) ++j;
    std::size_t exponentEnd = digitsFrom(j);
    if (exponentEnd == j) return i;  // malformed: left for the reader to report
    exponentDigits = exponentEnd - j;
    i = exponentEnd;
  }
  if (integerDigits >= kLongIntegerDigits || exponentDigits >= kLongExponentDigits) {
    char* out = writable() + start;
    const std::size_t length = i - start;
    out[0] = '0';
    out[1] = 'e';
    for (std::size_t k = 2; k < length; ++k) out[k] = '0';
  }
  return i;
}

}  // namespace json
