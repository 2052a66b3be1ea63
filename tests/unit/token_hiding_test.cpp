/*
 * Pins what TokenHiding replaces with kPrivateDataPlaceholder in a text: the token's whole value,
 * and its secret, which is the token trimmed of surrounding blanks with a leading bearer scheme
 * word removed. Matching ignores the case of ASCII letters, also reads through JSON string escapes
 * near backslashes, and runs left to right without overlaps. A secret under eight characters turns
 * hiding off. Each table row goes through hidden(), which builds a fresh TokenHiding per call; the
 * last test uses the process-wide token and leaves it empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/token_hiding.h"

namespace util {
namespace {

const std::string kHidden = kPrivateDataPlaceholder;

struct Case {
  const char* what;
  std::string token;
  std::string text;
  std::string want;
};

// Works on its own copy of the text, which hideIn rewrites in place.
std::string hidden(const std::string& token, std::string text) {
  TokenHiding(token).hideIn(text);
  return text;
}

// The secret of most rows, and its whole value.
const std::string kSecret = "SECRET-tok-8f3a9c";
// kToken is 24 bytes long and kSecret 17.
const std::string kToken = "bearer " + kSecret;

TEST(TokenHiding, HidesTheWholeValueAndTheSecretAsWritten) {
  // The scheme word matches in any case. Only bearer followed by a blank is taken off as the
  // scheme; any other leading word, or bearer with no blank after it, stays part of the secret.
  // Spellings do not overlap: with the secret "aaaaaaaa", nine a's hide the first eight and keep
  // the last. A partial spelling hides nothing.
  const Case cases[] = {
      {"the whole value", kToken, "token " + kToken + " is not valid", "token " + kHidden + " is not valid"},
      {"the secret alone", kToken, "invalid_token=\"" + kSecret + "\"", "invalid_token=\"" + kHidden + "\""},
      {"the scheme word in another case is part of the whole value", kToken, "Bearer " + kSecret, kHidden},
      {"a token whose scheme word is capitalised", "Bearer " + kSecret, "bearer " + kSecret + " and " + kSecret,
       kHidden + " and " + kHidden},
      {"several, back to back too", kToken, kToken + kSecret + "," + kToken + ".",
       kHidden + kHidden + "," + kHidden + "."},
      {"at the start and at the end", kToken, kSecret + " middle " + kToken, kHidden + " middle " + kHidden},
      {"overlapping spellings are hidden from the left", "bearer aaaaaaaa", "aaaaaaaaa", kHidden + "a"},
      {"a scheme word that is not bearer belongs to the secret", "basic dXNlcg==", "basic dXNlcg== and dXNlcg==",
       kHidden + " and dXNlcg=="},
      {"a token without any scheme word", "eyJ.abc.d", "eyJ.abc.d-eyJ.abc.d", kHidden + "-" + kHidden},
      {"\"bearer\" without a blank is part of the secret", "bearerSECRET1", "bearerSECRET1 SECRET1",
       kHidden + " SECRET1"},
      {"part of the secret only", kToken, "bearer SECRET-tok-8f3a9", "bearer SECRET-tok-8f3a9"},
      {"nothing to hide", kToken, "Deployment x not found", "Deployment x not found"},
      {"a text shorter than the secret", kToken, "SECRET", "SECRET"},
      {"empty text", kToken, "", ""},
      // A header's name is searched like any other text of the line that shows it.
      {"a header named after the whole value", kToken, kToken + ": 1", kHidden + ": 1"},
      {"a header named after the secret", "bearer 8f3a9c2d1e0b4a7f", "Server: edge; X-8f3a9c2d1e0b4a7f: 1",
       "Server: edge; X-" + kHidden + ": 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, hidden(c.token, c.text)) << c.what;
}

// A server strips the blanks around the credentials before it reads them: the echo is
// the bare secret, whatever blanks the host's token carried.
TEST(TokenHiding, TheSecretIsTheTokenWithoutTheBlanksAroundIt) {
  // Trimmed blanks are spaces and tabs at either end, and those between the scheme word and the
  // secret. The whole value matches only with the blank the host's token had: if the token has a
  // tab, a text with "bearer " and a space keeps its scheme word, and only the secret is hidden.
  const Case cases[] = {
      {"a trailing blank", kToken + " ", "refused " + kSecret + ".", "refused " + kHidden + "."},
      {"a trailing tab", kToken + "\t", "\"" + kSecret + "\"", "\"" + kHidden + "\""},
      {"a tab after the scheme word", "bearer\t" + kSecret, "refused " + kSecret, "refused " + kHidden},
      {"blanks on both sides", " \tbearer \t " + kSecret + "  ", "[" + kSecret + "]", "[" + kHidden + "]"},
      {"no scheme word, blanks around", "  " + kSecret + "\t", "x" + kSecret + "y", "x" + kHidden + "y"},
      {"the whole value as the host wrote it", "bearer\t" + kSecret, "got bearer\t" + kSecret,
       "got " + kHidden},
      {"the whole value with another blank keeps its scheme word", "bearer\t" + kSecret, "got " + kToken,
       "got bearer " + kHidden},
      {"blanks inside the secret belong to it", "bearer abc defgh", "abc defgh or abcdefgh",
       kHidden + " or abcdefgh"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, hidden(c.token, c.text)) << c.what;
}

// Secrets this short are everyday words and keys: not searched for at all.
TEST(TokenHiding, ASecretShorterThanEightCharactersHidesNothing) {
  // The limit counts the secret after trimming and after removing the scheme word. So "bearer
  // abcdefg" has 7 characters and is idle, while "bearer abcdefgh" has 8 and is active. A token
  // that is only a scheme word, only blanks or empty hides nothing.
  const Case cases[] = {
      {"eight characters are hidden", "bearer abcdefgh", "x abcdefgh y", "x " + kHidden + " y"},
      {"seven are not", "bearer abcdefg", "bearer abcdefg and abcdefg", "bearer abcdefg and abcdefg"},
      {"seven between blanks are not", " bearer\tabcdefg ", " bearer\tabcdefg ", " bearer\tabcdefg "},
      {"one letter", "bearer e", R"({"label":"web","description":"bearer e"})",
       R"({"label":"web","description":"bearer e"})"},
      {"one letter escaped", "bearer e", R"({"d":"\u0065"})", R"({"d":"\u0065"})"},
      {"one letter under a capitalised scheme word", "BEARER e", "Get \"http://h\"", "Get \"http://h\""},
      {"a short token without any scheme word: its whole length counts", "abcdefg", "abcdefg", "abcdefg"},
      {"the scheme word alone", "bearer ", "bearer x", "bearer x"},
      {"blanks alone", " \t ", " \t x", " \t x"},
      {"an empty token", "", "bearer  and nothing", "bearer  and nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, hidden(c.token, c.text)) << c.what;
  EXPECT_TRUE(TokenHiding("bearer abcdefgh").active());
  for (const char* idle : {"bearer abcdefg", "bearer e", "", "bearer ", "bearer \tabcdefg\t"}) {
    EXPECT_FALSE(TokenHiding(idle).active()) << idle;
  }
}

// Raw answers (the trace's dump, a body quoted in an error) may spell the token with JSON
// string escapes: the bytes that spell it are replaced, every other byte stays.
TEST(TokenHiding, ReadsThroughJsonStringEscapes) {
  const Case cases[] = {
      {"every character as \\u", kToken,
       R"("\u0053\u0045\u0043\u0052\u0045\u0054\u002d\u0074\u006f\u006b\u002d\u0038\u0066\u0033\u0061\u0039\u0063")",
       "\"" + kHidden + "\""},
      {"upper-case hex digits", kToken, R"(\u0053\u0045CRET\u002Dtok-8f3a9c)", kHidden},
      {"the first character alone escaped", kToken, R"({"message":"token \u0053ECRET-tok-8f3a9c"})",
       R"({"message":"token )" + kHidden + R"("})"},
      {"the last character alone escaped", kToken, R"(SECRET-tok-8f3a9\u0063!)", kHidden + "!"},
      {"one in the middle", kToken, R"(x SECRET\u002dtok-8f3a9c y)", "x " + kHidden + " y"},
      {"the whole value, its blank escaped", kToken, R"(bearer\u0020SECRET-tok-8f3a9c)", kHidden},
      {"the whole value, its scheme word escaped", kToken, R"(\u0062earer SECRET-tok-8f3a9c)", kHidden},
      {"a slash as \\/", "bearer c2VjcmV0/cGF5bG9hZA", R"({"detail":"token c2VjcmV0\/cGF5bG9hZA"})",
       R"({"detail":"token )" + kHidden + R"("})"},
      {"a backslash as \\\\", "bearer abc\\def12", R"("abc\\def12")", "\"" + kHidden + "\""},
      {"a quotation mark as \\\"", "bearer abc\"def12", R"("abc\"def12")", "\"" + kHidden + "\""},
      {"\\b", "bearer abc\bdef12", R"(abc\bdef12)", kHidden},
      {"\\f", "bearer abc\fdef12", R"(abc\fdef12)", kHidden},
      {"\\n", "bearer abc\ndef12", R"(abc\ndef12)", kHidden},
      {"\\r", "bearer abc\rdef12", R"(abc\rdef12)", kHidden},
      {"\\t", "bearer abc\tdef12", R"(abc\tdef12)", kHidden},
      {"a character beyond 16 bits as a surrogate pair", "bearer tok\xF0\x9F\x98\x80" "en-12",
       R"(["tok\ud83d\ude00en-12"])", "[\"" + kHidden + "\"]"},
      {"a surrogate pair in upper case", "bearer tok\xF0\x9F\x98\x80" "en-12", R"(tok\uD83D\uDE00en-12)", kHidden},
      {"two-byte and three-byte characters", "bearer caf\xC3\xA9-\xE2\x82\xAC-123", R"(caf\u00e9-\u20ac-123)",
       kHidden},
      {"escaped and plain in one text", kToken, R"(SECRET-tok-8f3a9c and \u0053ECRET-tok-8f3a9c)",
       kHidden + " and " + kHidden},
      {"a plain spelling in a text with another escape", kToken, R"(a\nb SECRET-tok-8f3a9c)",
       R"(a\nb )" + kHidden},
      {"escapes next to the token stay", kToken, R"(\n\u0053ECRET-tok-8f3a9c\t)", R"(\n)" + kHidden + R"(\t)"},
      {"an escaped backslash ends the escape", kToken, R"(\\u0053ECRET-tok-8f3a9c)",
       R"(\\u0053ECRET-tok-8f3a9c)"},
      {"a backslash that begins no escape is itself", kToken, R"(\x53ECRET-tok-8f3a9c \SECRET-tok-8f3a9c)",
       R"(\x53ECRET-tok-8f3a9c \)" + kHidden},
      {"a \\u without four hex digits is itself", kToken, R"(\u12SECRET-tok-8f3a9c)", R"(\u12)" + kHidden},
      {"a high surrogate without its partner", "bearer ab\xEF\xBF\xBD" "cdefgh", R"(ab\ud83dcdefgh)", kHidden},
      {"a low surrogate alone", "bearer ab\xEF\xBF\xBD" "cdefgh", R"(ab\ude00cdefgh)", kHidden},
      {"an escape that takes the secret's first letter does not hide it as written", "bearer tok-8f3a9c2d",
       R"(\tok-8f3a9c2d)", "\\" + kHidden},
      {"a secret with a backslash of its own, as written too", "bearer ab\\ncdefgh", R"(ab\ncdefgh "ab\\ncdefgh")",
       kHidden + " \"" + kHidden + "\""},
      {"a backslash at the very end", kToken, "SECRET-tok-8f3a9c\\", kHidden + "\\"},
      {"escapes, no token", kToken, R"({"a":"\u0053ECRET-tok-8f3a9"})", R"({"a":"\u0053ECRET-tok-8f3a9"})"},
      {"overlapping spellings are hidden from the left", "bearer aaaaaaaa", R"(a\u0061aaaaaaa)", kHidden + "a"},
  };
  // A lone surrogate of either kind reads as the bytes those rows' tokens carry in its place. In
  // the \tok row, the escaped reading sees a tab and cannot match, but the search as written still
  // hides the text after the backslash.
  for (const Case& c : cases) EXPECT_EQ(c.want, hidden(c.token, c.text)) << c.what;
}

// A backslash anywhere makes a text read through escapes as well: where no escape spells
// the token, that reading changes nothing of what the search as written hid.
TEST(TokenHiding, ABackslashElsewhereChangesNothingElse) {
  // Each row is checked three times: as it is, with "\q" appended, and with "\q" prepended. "\q"
  // is no escape, so it stays in the output and only turns on the escaped reading.
  const std::vector<Case> cases = {
      {"whole value", kToken, "token " + kToken + " is not valid", "token " + kHidden + " is not valid"},
      {"back to back", kToken, kToken + kSecret + "," + kToken, kHidden + kHidden + "," + kHidden},
      {"other case", kToken, "BEARER " + kSecret, kHidden},
      {"blank after the scheme word", "bearer\t" + kSecret, "bearer\t" + kSecret + " " + kToken,
       kHidden + " bearer " + kHidden},
      {"none", kToken, "SECRET-tok-8f3a9 c", "SECRET-tok-8f3a9 c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, hidden(c.token, c.text)) << c.what;
    EXPECT_EQ(c.want + "\\q", hidden(c.token, c.text + "\\q")) << c.what;
    EXPECT_EQ("\\q" + c.want, hidden(c.token, "\\q" + c.text)) << c.what;
  }
}

// Only the stretches near a backslash are read through escapes: a spelling is found
// however far its escapes stand from other backslashes, and from the ends of the text.
TEST(TokenHiding, FindsEscapedSpellingsWhereverTheyStand) {
  // 24 escapes of six bytes each spell the whole value of kToken, 144 raw bytes in all.
  const std::string fullyEscaped =
      R"(\u0062\u0065\u0061\u0072\u0065\u0072\u0020\u0053\u0045\u0043\u0052\u0045\u0054\u002d\u0074\u006f\u006b)"
      R"(\u002d\u0038\u0066\u0033\u0061\u0039\u0063)";
  const std::string firstEscaped = R"(\u0053ECRET-tok-8f3a9c)";
  const std::string lastEscaped = R"(bearer SECRET-tok-8f3a9\u0063)";
  // The whole value of kToken stands for 24 bytes: spellings reach 144 raw bytes.
  for (const std::size_t gap : {0, 1, 143, 144, 145, 287, 288, 289, 5000}) {
    // The gaps sit on either side of 144 and of 288, the lengths of one and two fully escaped
    // whole values, and far beyond them. No spelling may be missed for standing near or far from a
    // backslash or from the ends of the text.
    const std::string filler(gap, 'x');
    // One plain backslash, a \n and a \t are the only other escapes. Each of the five spellings
    // must be hidden, and every filler byte kept.
    const std::string text = filler + R"(\n)" + filler + firstEscaped + filler + fullyEscaped + filler + "\\" +
                             filler + kSecret + filler + R"(\t)" + filler + firstEscaped + filler + lastEscaped;
    const std::string want = filler + R"(\n)" + filler + kHidden + filler + kHidden + filler + "\\" + filler +
                             kHidden + filler + R"(\t)" + filler + kHidden + filler + kHidden;
    EXPECT_EQ(want, hidden(kToken, text)) << gap;
  }
}

// A token is mixed case; the plug-in lower-cases some texts before they are shown, and a
// service may echo the token in another case: ASCII letters match in either case,
// wherever the secret is compared.
TEST(TokenHiding, MatchesTheLettersOfTheTokenInAnyCase) {
  const std::string jwt = "eyJhbGciOiJSUzI1NiJ9.c2VjcmV0LXBheWxvYWQ.c2lnbmF0dXJl";
  // Case folding applies only to ASCII letters, in the token, in the text and in the whole value's
  // scheme word. Bytes outside ASCII must match exactly, so in the last row only the second
  // spelling is hidden.
  const Case cases[] = {
      {"lower-cased", kToken, "status: secret-tok-8f3a9c", "status: " + kHidden},
      {"upper-cased", kToken, "SECRET-TOK-8F3A9C!", kHidden + "!"},
      {"in a case of its own", kToken, "(sEcReT-ToK-8F3a9C)", "(" + kHidden + ")"},
      {"a lower-cased JWT", "bearer " + jwt, "start group: web eyjhbgcioijsuzi1nij9.c2vjcmv0lxbhewxvywq.c2lnbmf0dxjl (3)",
       "start group: web " + kHidden + " (3)"},
      {"a token given in upper case", "BEARER ABCDEF-12", "abcdef-12 and AbCdEf-12", kHidden + " and " + kHidden},
      {"the whole value upper-cased", kToken, "BEARER SECRET-TOK-8F3A9C.", kHidden + "."},
      {"the whole value, its blank a tab as the host gave it", "bearer\t" + kSecret, "BEARER\tsecret-tok-8f3a9c",
       kHidden},
      {"back to back in two cases", kToken, "secret-tok-8f3a9cSECRET-TOK-8F3A9C", kHidden + kHidden},
      // Only letters have a case: the bytes 32 apart from other ASCII characters differ.
      {"punctuation 32 apart is no match", "bearer ab@[\\]^_cd", "AB`{|}~\x7f" "CD ab@[\\]^_CD",
       "AB`{|}~\x7f" "CD " + kHidden},
      {"digits and signs stay as they are", kToken, "SECRET_tok-8f3a9c secret-tok-8f3a9C",
       "SECRET_tok-8f3a9c " + kHidden},
      // Letters beyond ASCII are compared as they are.
      {"a letter beyond ASCII in another case", "bearer caf\xC3\xA9-token", "CAF\xC3\x89-TOKEN / CAF\xC3\xA9-TOKEN",
       "CAF\xC3\x89-TOKEN / " + kHidden},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, hidden(c.token, c.text)) << c.what;
}

TEST(TokenHiding, ReadsThroughJsonStringEscapesInAnyCase) {
  const Case cases[] = {
      {"a lower-case letter escaped", kToken, R"({"status":"\u0073ecret-tok-8f3a9c"})",
       R"({"status":")" + kHidden + R"("})"},
      {"upper-cased, every letter escaped", kToken,
       R"(\u0053\u0045\u0043\u0052\u0045\u0054-\u0054\u004f\u004b-8\u0046\u0033\u0041\u0039\u0043)", kHidden},
      {"the whole value, its scheme word upper-cased and escaped", kToken, R"(\u0042EARER secret-tok-8f3a9c)",
       kHidden},
      {"the whole value, only its blank escaped", kToken, R"(Bearer\u0020SECRET-TOK-8F3A9C)", kHidden},
      // The escapes' own letters are JSON's: "\N" and "\U0053" are no escapes.
      {"\\N is no escape", "bearer abc\ndef12", R"(abc\Ndef12)", R"(abc\Ndef12)"},
      {"\\U is no escape", kToken, R"(\U0053ECRET-tok-8f3a9c)", R"(\U0053ECRET-tok-8f3a9c)"},
      {"a secret holding a backslash, its letters in another case", "bearer ab\\ncdefgh", R"(AB\nCDEFGH)", kHidden},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, hidden(c.token, c.text)) << c.what;
}

// The reading through escapes passes over bytes that cannot begin the secret: its first
// letter is looked for in both cases, however far apart the two stand.
TEST(TokenHiding, FindsEscapedSpellingsAmongTheFirstLetterInEitherCase) {
  // Runs of s, S, both, or an unrelated letter, up to 5000 copies long, surround an escaped
  // spelling and a mixed-case plain one. Each spelling must be found however many possible first
  // letters come before it.
  const std::string escaped = R"(\u0073ECRET-tok-8F3A9C)";
  for (const std::string filler : {"s", "S", "sS", "x"}) {
    for (const std::size_t copies : {1, 200, 5000}) {
      std::string run;
      for (std::size_t i = 0; i < copies; ++i) run += filler;
      const std::string text = run + R"(\n)" + run + escaped + run + "SeCrEt-ToK-8f3a9c" + run;
      EXPECT_EQ(run + R"(\n)" + run + kHidden + run + kHidden + run, hidden(kToken, text)) << filler << copies;
    }
  }
}

TEST(TokenHiding, TheProcessWideTokenIsTheLastOneSet) {
  // The process-wide token outlives the test. The test ends with an empty token, which hides
  // nothing, as its last step shows.
  std::string text = "x " + kSecret;
  SetAccessTokenToHide("bearer another-secret");
  // The other secret does not occur in the text, so nothing changes.
  HideAccessToken(text);
  EXPECT_EQ("x " + kSecret, text);
  SetAccessTokenToHide(kToken);
  HideAccessToken(text);
  EXPECT_EQ("x " + kHidden, text);
  SetAccessTokenToHide("");
  text = "x " + kSecret;
  HideAccessToken(text);
  EXPECT_EQ("x " + kSecret, text);
}

}  // namespace
}  // namespace util
