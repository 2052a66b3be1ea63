#include "util/caseless_search.h"

#include "util/ascii.h"

namespace util {
namespace {

unsigned char index(char c) { return static_cast<unsigned char>(c); }

}  // namespace

CaselessSearch::CaselessSearch(std::string_view sought) : folded_(AsciiLowerText(sought)) {
  const std::size_t size = folded_.size();
  skip_.fill(size);
  for (std::size_t i = 0; i + 1 < size; ++i) {
    skip_[index(folded_[i])] = size - 1 - i;
    skip_[index(AsciiUpper(folded_[i]))] = size - 1 - i;
  }
}

std::size_t CaselessSearch::findIn(std::string_view text, std::size_t from) const {
  const std::size_t size = folded_.size();
  for (std::size_t at = from; at <= text.size() && text.size() - at >= size;) {
    const char last = text[at + size - 1];
    if (AsciiLower(last) == folded_[size - 1]) {
      std::size_t i = size - 1;
      while (i > 0 && AsciiLower(text[at + i - 1]) == folded_[i - 1]) --i;
      if (i == 0) return at;
    }
    at += skip_[index(last)];
  }
  return std::string_view::npos;
}

}  // namespace util
