#include <gtest/gtest.h>

#include <string>

#include "cmd/token_hiding.h"

namespace quillmar {
namespace {

TEST(TokenHiding, ReplacesTheWholeValueAndTheBareCredentialsOfALongEnoughSecret) {
  const std::string hidden = kPrivateDataPlaceholder;
  struct Case {
    const char* what;
    std::string token;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"the whole value", "bearer eyJ.abc.d", "token bearer eyJ.abc.d is not valid", "token " + hidden + " is not valid"},
      {"the credentials alone", "bearer eyJ.abc.d", "invalid_token=\"eyJ.abc.d\"", "invalid_token=\"" + hidden + "\""},
      {"the scheme word in another case", "bearer eyJ.abc.d", "Bearer eyJ.abc.d", "Bearer " + hidden},
      {"a token whose scheme word is capitalised", "Bearer eyJ.abc.d", "bearer eyJ.abc.d and eyJ.abc.d",
       "bearer " + hidden + " and " + hidden},
      {"several occurrences, back to back too", "bearer eyJ.abc.d", "bearer eyJ.abc.deyJ.abc.d,bearer eyJ.abc.d.",
       hidden + hidden + "," + hidden + "."},
      {"at the start and at the end", "bearer eyJ.abc.d", "eyJ.abc.d middle bearer eyJ.abc.d",
       hidden + " middle " + hidden},
      {"a token that is no bearer token: only the whole value", "basic dXNlcg==",
       "basic dXNlcg== and dXNlcg==", hidden + " and dXNlcg=="},
      {"a token without any scheme word", "eyJ.abc.d", "eyJ.abc.d-eyJ.abc.d", hidden + "-" + hidden},
      {"part of the credentials only", "bearer eyJ.abc.d", "bearer eyJ.abc.", "bearer eyJ.abc."},
      {"nothing to hide", "bearer eyJ.abc.d", "Deployment x not found", "Deployment x not found"},
      {"a text shorter than the secret", "bearer eyJ.abc.d", "eyJ", "eyJ"},
      {"empty text", "bearer eyJ.abc.d", "", ""},
      // Secrets this short are everyday words and keys: not searched for at all.
      {"credentials of eight characters are hidden", "bearer abcdefgh", "x abcdefgh y", "x " + hidden + " y"},
      {"credentials of seven characters are not", "bearer abcdefg", "bearer abcdefg and abcdefg",
       "bearer abcdefg and abcdefg"},
      {"one-letter credentials", "bearer e", R"({"label":"web","description":"bearer e"})",
       R"({"label":"web","description":"bearer e"})"},
      {"one-letter credentials under a capitalised scheme word", "BEARER e", "Get \"http://h\"", "Get \"http://h\""},
      {"a short token without any scheme word: its whole length counts", "abcdefg", "abcdefg", "abcdefg"},
      {"the scheme word alone", "bearer ", "bearer x", "bearer x"},
      {"an empty token", "", "bearer  and nothing", "bearer  and nothing"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    TokenHiding(c.token).hideIn(text);
    EXPECT_EQ(c.want, text) << c.what;
  }
}

TEST(TokenHiding, OffersItselfToTheDecoderOnlyWhenItSearches) {
  const TokenHiding searching("bearer abcdefgh");
  EXPECT_TRUE(searching.active());
  EXPECT_EQ(searching.decoderFilter(), &searching);
  for (const char* token : {"bearer abcdefg", "bearer e", "", "bearer "}) {
    const TokenHiding idle(token);
    EXPECT_FALSE(idle.active()) << token;
    EXPECT_EQ(idle.decoderFilter(), nullptr) << token;
  }
}

}  // namespace
}  // namespace quillmar
