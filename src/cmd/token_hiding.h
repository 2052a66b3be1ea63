#pragma once
// The access token kept out of what the plug-in shows of an answer. A service may echo
// the token it refuses: in a record's field, a message, a header, a reason phrase or a
// Location the client's error quotes. Answers are decoded as received; the token is
// hidden in the texts taken from them (decoded fields included, since a JSON escape can
// spell it in a way no search of the raw bytes finds) and in the trace's raw dump.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "json/decoder.h"

namespace quillmar {

// What the token is replaced by, and what the Authorization header shows in the trace.
inline constexpr const char* kPrivateDataPlaceholder = "[PRIVATE DATA HIDDEN]";

// Credentials shorter than this are not searched for: they cannot be told from the
// ordinary words and JSON keys of an answer, and hiding them there would garble it.
inline constexpr std::size_t kShortestHiddenSecret = 8;

// One access token's hiding, made once per service call: it replaces the token by the
// placeholder wherever a text holds it, as the whole value ("bearer XYZ") or, for a
// bearer token, as its credentials alone ("XYZ"), since a service may echo either.
// An empty token, or one whose secret part (the credentials after "bearer ", any case;
// else the whole token) is shorter than kShortestHiddenSecret, hides nothing.
class TokenHiding final : public json::TextFilter {
 public:
  explicit TokenHiding(std::string_view token);
  TokenHiding(const TokenHiding&) = delete;
  TokenHiding& operator=(const TokenHiding&) = delete;

  // Whether the token is searched for at all.
  bool active() const { return searcher_.has_value(); }
  // This as a filter for the decoder, or nothing when the token is not searched for,
  // so that the decoding of an answer pays nothing for a token it would not hide.
  const json::TextFilter* decoderFilter() const { return active() ? this : nullptr; }

  // Replaces every occurrence in `text`; a text without any is left untouched, uncopied.
  void hideIn(std::string& text) const;
  void apply(std::string& text) const override { hideIn(text); }

 private:
  using Searcher = std::boyer_moore_horspool_searcher<std::string::const_iterator>;

  std::string token_;
  std::string searched_;         // the credentials, or the whole token without a scheme word
  std::size_t schemeLength_ = 0;  // what stands before `searched_` in the whole value
  // Whole answers are searched (in the trace): skipping ahead by the secret's length
  // beats stopping at every byte that matches its first.
  std::optional<Searcher> searcher_;
};

}  // namespace quillmar
