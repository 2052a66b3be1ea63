#include "util/token_hiding.h"

#include <algorithm>

#include "util/ascii.h"
#include "util/char_escape.h"

namespace util {
namespace {

constexpr std::string_view kBearerWord = "bearer";

// Whether `value` begins with the scheme word, in any case, and a blank after it.
bool startsWithBearerWord(std::string_view value) {
  return value.size() > kBearerWord.size() && IsAsciiBlank(value[kBearerWord.size()]) &&
         EqualsIgnoringAsciiCase(value.substr(0, kBearerWord.size()), kBearerWord);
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
  Utf8Bytes decoded;
  std::size_t rawEnd = 0;
};

// The unit at text[at]: an escape of a JSON string read as such, any other byte
// (a backslash that begins no escape included) as itself.
DecodedUnit decodeAt(std::string_view text, std::size_t at) {
  DecodedUnit unit;
  const auto single = [&unit](char byte, std::size_t rawEnd) {
    unit.decoded.bytes[0] = byte;
    unit.decoded.size = 1;
    unit.rawEnd = rawEnd;
    return unit;
  };
  if (text[at] != '\\' || at + 1 == text.size()) return single(text[at], at + 1);
  switch (text[at + 1]) {
    case '"': case '\\': case '/': return single(text[at + 1], at + 2);
    case 'b': return single('\b', at + 2);
    case 'f': return single('\f', at + 2);
    case 'n': return single('\n', at + 2);
    case 'r': return single('\r', at + 2);
    case 't': return single('\t', at + 2);
    case 'u':
      if (const JsonUnicodeEscape escape = ReadJsonUnicodeEscape(text, at); escape.width != 0) {
        unit.decoded = EncodeUtf8(escape.rune);
        unit.rawEnd = at + escape.width;
        return unit;
      }
      break;
    default:
      break;
  }
  return single(text[at], at + 1);
}

// Never destroyed: a detached worker may still print while the process ends.
const TokenHiding* gProcessHiding = nullptr;

}  // namespace

TokenHiding::TokenHiding(std::string_view token) {
  const std::string_view value = TrimBlanks(token);
  const std::string_view secret = startsWithBearerWord(value) ? TrimBlanks(value.substr(kBearerWord.size())) : value;
  if (secret.size() < kShortestHiddenSecret) return;
  secret_ = AsciiLowerText(secret);
  scheme_ = AsciiLowerText(value.substr(0, value.size() - secret.size()));
  search_.emplace(secret_);
  fallback_ = fallbackTable(secret_);
}

void TokenHiding::hideIn(std::string& text) const {
  // Escapes only ever make the raw text longer than what it spells.
  if (!search_ || text.size() < secret_.size()) return;
  // Read through escapes first, so that an escaped scheme word still makes the whole value
  // hidden. Then as written: a backslash before the secret may begin an escape that takes
  // its first letter ("\\tok..."), and the secret may hold a backslash of its own.
  if (text.find('\\') != std::string::npos) hideThroughEscapes(text);
  hideAsWritten(text);
}

void TokenHiding::hideAsWritten(std::string& text) const {
  const std::string_view whole(text);
  std::size_t found = search_->findIn(whole, 0);
  if (found == std::string::npos) return;
  std::string shown;
  std::size_t copied = 0;
  for (; found != std::string::npos; found = search_->findIn(whole, copied)) {
    std::size_t start = found;
    if (found >= copied + scheme_.size() &&
        EqualsIgnoringAsciiCase(whole.substr(found - scheme_.size(), scheme_.size()), scheme_)) {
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
  const auto take = [&](char decodedByte, std::size_t rawStart, std::size_t rawEnd) {
    const char byte = AsciiLower(decodedByte);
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
      recentBytes[next] = AsciiLower(text[at]);
      recentStarts[next] = at;
      next = next + 1 == window ? 0 : next + 1;
    }
    decoded += to - from;
  };
  // Where `c` next stands in the stretch (its end when nowhere): never looked for beyond it.
  const std::string_view stretch(text.data(), end);
  const auto nextOf = [&](char c, std::size_t from) { return std::min(stretch.find(c, from), end); };
  // The secret's first letter is looked for in either case, each on its own: a search
  // for one never reads again what a search for the other passed.
  const char leadLower = secret_[0];
  const char leadUpper = AsciiUpper(leadLower);
  std::size_t nextBackslash = nextOf('\\', begin);
  std::size_t nextLower = nextOf(leadLower, begin);
  std::size_t nextUpper = leadUpper == leadLower ? end : nextOf(leadUpper, begin);

  for (std::size_t at = begin; at < end;) {
    if (matched == 0) {
      if (nextBackslash < at) nextBackslash = nextOf('\\', at);
      if (nextLower < at) nextLower = nextOf(leadLower, at);
      if (nextUpper < at) nextUpper = nextOf(leadUpper, at);
      const std::size_t stop = std::min({nextBackslash, nextLower, nextUpper});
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
    for (std::size_t k = 0; k < unit.decoded.size; ++k) take(unit.decoded.bytes[k], at, unit.rawEnd);
    at = unit.rawEnd;
  }
}

std::size_t TokenHiding::beginningAtEnd(std::string_view text) const {
  if (!search_) return 0;
  const std::string whole = scheme_ + secret_;
  for (std::size_t size = std::min(text.size(), whole.size() - 1); size > 0; --size) {
    const std::string_view end = text.substr(text.size() - size);
    const auto begins = [end](std::string_view spelling) {
      return end.size() < spelling.size() && EqualsIgnoringAsciiCase(end, spelling.substr(0, end.size()));
    };
    if (begins(whole) || begins(secret_)) return size;
  }
  return 0;
}

void SetAccessTokenToHide(std::string_view token) {
  delete gProcessHiding;
  gProcessHiding = new TokenHiding(token);
}

void HideAccessToken(std::string& text) {
  if (gProcessHiding != nullptr) gProcessHiding->hideIn(text);
}

std::size_t AccessTokenBeginningAtEnd(std::string_view text) {
  return gProcessHiding != nullptr ? gProcessHiding->beginningAtEnd(text) : 0;
}

}  // namespace util
