#pragma once
// The start of an outside text, for a message that quotes only that much of it (the
// first bytes of a line, an address without its fragment). The access token is hidden
// in the whole text before the text is cut: cut first, a spelling of the token across
// the cut would leave its first part, which no later hiding could tell from other text.
#include <cstddef>
#include <string>
#include <string_view>

namespace util {

// text[0, cut) with the access token hidden as it stands in the whole text (see
// util/token_hiding): a spelling that begins before the cut and ends after it is left
// out whole. A cut inside a UTF-8 character moves back to the character's start. The
// result is raw text: a visible form made of it (QuoteText, VisibleOneLine) writes its
// escapes from whole characters.
std::string HiddenPrefix(std::string_view text, std::size_t cut);

// A text that was cut short before it reached the plug-in (a library's message, in a
// buffer of a fixed size), for which hiding before the cut is not to be had: the access
// token is hidden in it, and an end that could be the beginning of a spelling of the
// token is left out, since what would tell is gone.
std::string HiddenCutText(std::string_view text);

}  // namespace util
