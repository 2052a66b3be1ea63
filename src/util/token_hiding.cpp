#include "util/token_hiding.h"

#include <algorithm>

namespace util {
namespace {

constexpr std::string_view kBearerWord = "bearer";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Whether `value` begins with the scheme word, in any case, and a blank after it.
bool startsWithBearerWord(std::string_view value) {
  if (value.size() <= kBearerWord.size() || !isBlank(value[kBearerWord.size()])) return false;
  for (std::size_t i = 0; i < kBearerWord.size(); ++i) {
    const char c = value[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kBearerWord[i]) return false;
  }
  return true;
}

// The longest proper prefix of secret[0, q] that is also its suffix, for every q: where a
// partial match resumes after a mismatch.
std::vector<std::size_t> fallbackTable(std::string_view secret) {
  std::vector<std::size_t> table(secret.size(), 0);
  std::size_t length = 0;
  for (std::size_t q = 1; q < secret.size(); ++q) {
    while (length > 0 && secret[q] != secret[length]) length = table[length - 1];
    if (secret[q] == secret[length]) ++length;
    table[q] = length;
  }
  return table;
}

// What a JSON string's reader makes of the raw bytes at one place: the bytes it stands
// for, and where the next one begins.
struct DecodedUnit {
  char bytes[4] = {};
  std::size_t size = 0;
  std::size_t rawEnd = 0;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits of a "\u" escape at text[at, at + 4).
bool readCodeUnit(std::string_view text, std::size_t at, char32_t& value) {
  if (at + 4 > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const int digit = hexDigit(text[i]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return true;
}

void encodeUtf8(char32_t rune, DecodedUnit& unit) {
  const auto put = [&unit](char32_t byte) { unit.bytes[unit.size++] = static_cast<char>(byte); };
  if (rune < 0x80) {
    put(rune);
  } else if (rune < 0x800) {
    put(0xC0 | (rune >> 6));
    put(0x80 | (rune & 0x3F));
  } else if (rune < 0x10000) {
    put(0xE0 | (rune >> 12));
    put(0x80 | ((rune >> 6) & 0x3F));
    put(0x80 | (rune & 0x3F));
  } else {
    put(0xF0 | (rune >> 18));
    put(0x80 | ((rune >> 12) & 0x3F));
    put(0x80 | ((rune >> 6) & 0x3F));
    put(0x80 | (rune & 0x3F));
  }
}

// "\uXXXX" at text[at]: one UTF-16 code unit, or a surrogate pair "\uD8XX\uDCXX" that
// stands for one character; a surrogate without its partner reads as U+FFFD, as the
// answers' decoder reads it.
bool decodeUnicodeEscape(std::string_view text, std::size_t at, DecodedUnit& unit) {
  char32_t rune = 0;
  if (!readCodeUnit(text, at + 2, rune)) return false;
  unit.rawEnd = at + 6;
  if (rune >= 0xD800 && rune <= 0xDBFF) {
    char32_t low = 0;
    if (text.compare(unit.rawEnd, 2, "\\u") == 0 && readCodeUnit(text, unit.rawEnd + 2, low) && low >= 0xDC00 &&
        low <= 0xDFFF) {
      rune = 0x10000 + ((rune - 0xD800) << 10) + (low - 0xDC00);
      unit.rawEnd += 6;
    } else {
      rune = 0xFFFD;
    }
  } else if (rune >= 0xDC00 && rune <= 0xDFFF) {
    rune = 0xFFFD;
  }
  encodeUtf8(rune, unit);
  return true;
}

// The unit at text[at]: an escape of a JSON string read as such, any other byte
// (a backslash that begins no escape included) as itself.
DecodedUnit decodeAt(std::string_view text, std::size_t at) {
  DecodedUnit unit;
  if (text[at] == '\\' && at + 1 < text.size()) {
    char shortForm = 0;
    switch (text[at + 1]) {
      case '"': case '\\': case '/': shortForm = text[at + 1]; break;
      case 'b': shortForm = '\b'; break;
      case 'f': shortForm = '\f'; break;
      case 'n': shortForm = '\n'; break;
      case 'r': shortForm = '\r'; break;
      case 't': shortForm = '\t'; break;
      case 'u':
        if (decodeUnicodeEscape(text, at, unit)) return unit;
        break;
      default:
        break;
    }
    if (shortForm != 0) {
      unit.bytes[unit.size++] = shortForm;
      unit.rawEnd = at + 2;
      return unit;
    }
  }
  unit.bytes[unit.size++] = text[at];
  unit.rawEnd = at + 1;
  return unit;
}

// Never destroyed: a detached worker may still print while the process ends.
const TokenHiding* gProcessHiding = nullptr;

}  // namespace

TokenHiding::TokenHiding(std::string_view token) {
  const std::string_view value = trimBlanks(token);
  const std::string_view secret = startsWithBearerWord(value) ? trimBlanks(value.substr(kBearerWord.size())) : value;
  if (secret.size() < kShortestHiddenSecret) return;
  secret_ = secret;
  scheme_ = value.substr(0, value.size() - secret.size());
  searcher_.emplace(secret_.cbegin(), secret_.cend());
  fallback_ = fallbackTable(secret_);
}

void TokenHiding::hideIn(std::string& text) const {
  // Escapes only ever make the raw text longer than what it spells.
  if (!searcher_ || text.size() < secret_.size()) return;
  // Read through escapes first, so that an escaped scheme word still makes the whole value
  // hidden. Then as written: a backslash before the secret may begin an escape that takes
  // its first letter ("\\tok..."), and the secret may hold a backslash of its own.
  if (text.find('\\') != std::string::npos) hideThroughEscapes(text);
  hideAsWritten(text);
}

void TokenHiding::hideAsWritten(std::string& text) const {
  const auto findFrom = [&](std::size_t from) {
    const auto begin = text.cbegin() + static_cast<std::ptrdiff_t>(from);
    const auto at = std::search(begin, text.cend(), *searcher_);
    return at == text.cend() ? std::string::npos : static_cast<std::size_t>(at - text.cbegin());
  };
  std::size_t found = findFrom(0);
  if (found == std::string::npos) return;
  std::string shown;
  std::size_t copied = 0;
  for (; found != std::string::npos; found = findFrom(copied)) {
    std::size_t start = found;
    if (found >= copied + scheme_.size() && text.compare(found - scheme_.size(), scheme_.size(), scheme_) == 0) {
      start = found - scheme_.size();
    }
    shown.append(text, copied, start - copied).append(kPrivateDataPlaceholder);
    copied = found + secret_.size();
  }
  shown.append(text, copied);
  text = std::move(shown);
}

void TokenHiding::hideThroughEscapes(std::string& text) const {
  // Only what lies near a backslash can spell the token through an escape; a spelling
  // without any is left to the search as written. The whole value takes at most six raw
  // bytes ("\\u0041") for each byte it stands for: backslashes closer than twice that
  // are read in one stretch, from that far before the first to that far after the last.
  const std::size_t reach = 6 * (scheme_.size() + secret_.size());
  constexpr std::size_t kLongestEscape = 12;  // a surrogate pair
  std::string shown;
  std::size_t copied = 0;
  std::size_t from = 0;
  for (std::size_t first = text.find('\\'); first != std::string::npos && from < text.size();
       first = text.find('\\', from)) {
    std::size_t last = first;
    for (std::size_t next = text.find('\\', last + 1); next != std::string::npos && next - last <= 2 * reach;
         next = text.find('\\', last + 1)) {
      last = next;
    }
    const std::size_t begin = std::max(from, first > reach ? first - reach : 0);
    const std::size_t end = std::min(text.size(), last + kLongestEscape + reach);
    hideThroughEscapesIn(text, begin, end, shown, copied);
    from = end;
  }
  if (shown.empty()) return;
  shown.append(text, copied);
  text = std::move(shown);
}

void TokenHiding::hideThroughEscapesIn(const std::string& text, std::size_t begin, std::size_t end,
                                       std::string& shown, std::size_t& copied) const {
  const std::size_t secretSize = secret_.size();
  const std::size_t schemeSize = scheme_.size();
  // The last decoded bytes in a ring, each with where its raw spelling begins: enough to
  // go back from the end of a match to the start of the whole value.
  const std::size_t window = schemeSize + secretSize;
  std::vector<char> recentBytes(window);
  std::vector<std::size_t> recentStarts(window);
  std::size_t next = 0;  // the ring's slot for the next decoded byte
  std::size_t decoded = 0;
  std::size_t matched = 0;

  // The slot of the decoded byte `back` places before the next one (1: the last).
  const auto slotBack = [&](std::size_t back) { return next >= back ? next - back : next + window - back; };
  const auto schemeStandsBefore = [&]() {
    if (schemeSize == 0 || decoded < window) return false;
    for (std::size_t k = 0; k < schemeSize; ++k) {
      const std::size_t slot = slotBack(window - k);
      if (recentBytes[slot] != scheme_[k] || recentStarts[slot] < copied) return false;
    }
    return true;
  };
  // One decoded byte, spelled by text[rawStart, rawEnd) together with the bytes that
  // share its escape.
  const auto take = [&](char byte, std::size_t rawStart, std::size_t rawEnd) {
    recentBytes[next] = byte;
    recentStarts[next] = rawStart;
    next = next + 1 == window ? 0 : next + 1;
    ++decoded;
    while (matched > 0 && secret_[matched] != byte) matched = fallback_[matched - 1];
    if (secret_[matched] == byte) ++matched;
    if (matched < secretSize) return;
    matched = 0;
    std::size_t start = recentStarts[slotBack(schemeStandsBefore() ? window : secretSize)];
    // A match that begins inside a character already hidden hides only the rest.
    start = std::max(start, copied);
    shown.append(text, copied, start - copied).append(kPrivateDataPlaceholder);
    copied = rawEnd;
  };

  // Plain bytes that cannot begin a match are passed over in one step: only the last of
  // them can stand for the scheme word before one.
  const auto passOver = [&](std::size_t from, std::size_t to) {
    for (std::size_t at = std::max(from, to > schemeSize ? to - schemeSize : 0); at < to; ++at) {
      recentBytes[next] = text[at];
      recentStarts[next] = at;
      next = next + 1 == window ? 0 : next + 1;
    }
    decoded += to - from;
  };
  // Where `c` next stands in the stretch (its end when nowhere): never looked for beyond it.
  const std::string_view stretch(text.data(), end);
  const auto nextOf = [&](char c, std::size_t from) { return std::min(stretch.find(c, from), end); };
  std::size_t nextBackslash = nextOf('\\', begin);
  std::size_t nextLead = nextOf(secret_[0], begin);

  for (std::size_t at = begin; at < end;) {
    if (matched == 0) {
      if (nextBackslash < at) nextBackslash = nextOf('\\', at);
      if (nextLead < at) nextLead = nextOf(secret_[0], at);
      const std::size_t stop = std::min(nextBackslash, nextLead);
      if (stop > at) {
        passOver(at, stop);
        at = stop;
        continue;
      }
    }
    if (text[at] != '\\') {
      take(text[at], at, at + 1);
      ++at;
      continue;
    }
    const DecodedUnit unit = decodeAt(text, at);
    for (std::size_t k = 0; k < unit.size; ++k) take(unit.bytes[k], at, unit.rawEnd);
    at = unit.rawEnd;
  }
}

void SetAccessTokenToHide(std::string_view token) {
  delete gProcessHiding;
  gProcessHiding = new TokenHiding(token);
}

void HideAccessToken(std::string& text) {
  if (gProcessHiding != nullptr) gProcessHiding->hideIn(text);
}

}  // namespace util
