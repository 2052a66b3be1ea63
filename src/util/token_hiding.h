#pragma once
// The access token kept out of everything the plug-in shows. A service may echo the
// token it refuses: in a record's field, a message, a header's name or value, a reason
// phrase, or a Location that the client's error quotes; a user may even type it. The
// visible forms of outside text (util/visible_text) and the trace's writer hide it in
// the text exactly as it is printed, so nothing the plug-in does to a text afterwards
// (escaping) can bring it back. Its letters are compared without regard to case: a
// token is mixed case (a JWT's "eyJhbGciOi..."), and the plug-in lower-cases some
// texts before they are shown (status words, a back end's type), and a service may
// change the case of what it echoes.
//
// Answers are shown raw in places (the trace's dump, a body quoted in an error), where
// JSON string escapes may spell the token ("\u0053ECRET", "c2Vj\/cmV0"): the search
// reads through them and replaces the raw bytes that spell it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/caseless_search.h"

namespace util {

// What the token is replaced by, and what the Authorization header shows in the trace.
inline constexpr const char* kPrivateDataPlaceholder = "[PRIVATE DATA HIDDEN]";

// Secrets shorter than this are not searched for: they cannot be told from the ordinary
// words and JSON keys of an answer, and hiding them there would garble it.
inline constexpr std::size_t kShortestHiddenSecret = 8;

// One access token's hiding. Its secret part is the token without the blanks (space,
// tab) around it and without a leading scheme word "bearer" and the blanks after that
// word: a server strips those before it reads the credentials, so that is what it
// echoes. An echo of the whole value ("bearer XYZ", as the host gave it but for the
// case of its letters) is replaced whole; the secret alone is replaced wherever it
// stands. ASCII letters match in either case, everywhere. A token whose secret part is
// shorter than kShortestHiddenSecret hides nothing.
class TokenHiding {
 public:
  explicit TokenHiding(std::string_view token);

  // Whether the token is searched for at all.
  bool active() const { return search_.has_value(); }

  // Replaces every spelling of the token in `text`, in any letter case, as written or
  // through JSON string escapes; a text that spells none is left untouched, uncopied.
  void hideIn(std::string& text) const;

  // How many bytes at the end of `text` spell, in any letter case, the beginning of the
  // token (its whole value or its secret part) but not all of it: what a text cut short
  // there would show of it. 0 when none do.
  std::size_t beginningAtEnd(std::string_view text) const;

 private:
  void hideAsWritten(std::string& text) const;
  void hideThroughEscapes(std::string& text) const;
  // Reads text[begin, end), which starts and ends outside any escape, adding to `shown`
  // what it hides and the text before it, from `copied` on.
  void hideThroughEscapesIn(const std::string& text, std::size_t begin, std::size_t end, std::string& shown,
                            std::size_t& copied) const;

  // Both with their ASCII letters in lower case, as every byte compared with them.
  std::string secret_;
  std::string scheme_;  // what stands before the secret in the whole value: "bearer " or nothing
  // Every text is searched as written: skipping ahead by the secret's length beats
  // reading every byte, and whole answers pass here. Only a text with a backslash is
  // read through escapes as well.
  std::optional<CaselessSearch> search_;
  // How far a partial match of the secret falls back after a mismatch, for the reading
  // through escapes, which sees one decoded byte at a time.
  std::vector<std::size_t> fallback_;
};

// Makes `token` the one the visible forms and the trace hide, for the whole process.
// Called once, as soon as the host has answered and before any thread that prints is
// started; read-only afterwards. An empty token hides nothing (the start-up state).
void SetAccessTokenToHide(std::string_view token);

// Hides the process's access token in `text` (see TokenHiding::hideIn).
void HideAccessToken(std::string& text);

// TokenHiding::beginningAtEnd for the process's access token.
std::size_t AccessTokenBeginningAtEnd(std::string_view text);

}  // namespace util
