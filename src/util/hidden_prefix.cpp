#include "util/hidden_prefix.h"

#include <algorithm>

#include "util/char_escape.h"
#include "util/token_hiding.h"

namespace util {
namespace {

// `cut`, or the start of the UTF-8 character that holds the byte before it and goes on
// past it.
std::size_t characterBoundary(std::string_view text, std::size_t cut) {
  constexpr std::size_t kLongestCharacter = 4;
  for (std::size_t back = 1; back < kLongestCharacter && back <= cut; ++back) {
    const unsigned char byte = static_cast<unsigned char>(text[cut - back]);
    if ((byte & 0xC0) != 0x80) {  // not a continuation byte: the only character that may cross
      return DecodeUtf8(text.substr(cut - back)).width > back ? cut - back : cut;
    }
  }
  return cut;
}

}  // namespace

std::string HiddenPrefix(std::string_view text, std::size_t cut) {
  cut = characterBoundary(text, std::min(cut, text.size()));
  std::string prefix(text.substr(0, cut));
  HideAccessToken(prefix);
  if (cut == text.size()) return prefix;
  // Each spelling that lies before the cut is hidden alike in the prefix and in the whole
  // text, found from the left in both: the two agree up to the first that crosses it.
  std::string whole(text);
  HideAccessToken(whole);
  const std::size_t agreed =
      static_cast<std::size_t>(std::mismatch(prefix.begin(), prefix.end(), whole.begin(), whole.end()).first -
                               prefix.begin());
  // There the whole text shows the crossing spelling's placeholder, which may begin like
  // the raw text it stands for: only what stands before it is shown.
  const std::string_view placeholder = kPrivateDataPlaceholder;
  const std::size_t crossing = whole.rfind(placeholder, agreed);
  const bool inPlaceholder = crossing != std::string::npos && crossing + placeholder.size() > agreed;
  whole.resize(inPlaceholder ? crossing : agreed);
  return whole;
}

std::string HiddenCutText(std::string_view text) {
  std::string shown(text);
  HideAccessToken(shown);
  shown.resize(shown.size() - AccessTokenBeginningAtEnd(shown));
  return shown;
}

}  // namespace util
