/*
 * Finds an ASCII-case-insensitive substring with a Boyer–Moore–Horspool skip table. The
 * constructor lower-cases the sought text and records, for each byte in both cases, how far the
 * window may shift when that byte ends it. findIn compares each window from its right end and
 * returns the first match at or after `from`. Non-ASCII bytes are compared as they are.
 */
#include "util/caseless_search.h"

#include "util/ascii.h"

namespace util {
namespace {

unsigned char index(char c) { return static_cast<unsigned char>(c); }

// Every byte's lower-case form, looked up rather than worked out: the search compares a
// byte at each step.
constexpr std::array<char, 256> kLowered = [] {
  std::array<char, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) table[byte] = AsciiLower(static_cast<char>(byte));
  return table;
}();

char lowered(char c) { return kLowered[index(c)]; }

}  // namespace

CaselessSearch::CaselessSearch(std::string_view sought) : folded_(AsciiLowerText(sought)) {
  const std::size_t size = folded_.size();
  skip_.fill(size);
  for (std::size_t i = 0; i + 1 < size; ++i) {
    // For "abc", 'a' and 'A' get 2, 'b' and 'B' get 1, and every other byte keeps 3. The last byte
    // is left out so that no shift is zero.
    skip_[index(folded_[i])] = size - 1 - i;
    skip_[index(AsciiUpper(folded_[i]))] = size - 1 - i;
  }
}

std::size_t CaselessSearch::findIn(std::string_view text, std::size_t from) const {
  const std::size_t size = folded_.size();
  // Checking at <= text.size() first keeps the unsigned subtraction from wrapping.
  for (std::size_t at = from; at <= text.size() && text.size() - at >= size;) {
    const char last = text[at + size - 1];
    if (lowered(last) == folded_[size - 1]) {
      std::size_t i = size - 1;
      while (i > 0 && lowered(text[at + i - 1]) == folded_[i - 1]) --i;
      if (i == 0) return at;
    }
    // The shift depends only on the window's last byte, whether or not the window matched.
    at += skip_[index(last)];
  }
  return std::string_view::npos;
}

}  // namespace util
