/*
 * Runs json::Decode against two constexpr record tables that map JSON keys onto the members of
 * Outer, which holds one Inner and a list of Inners. Most tests build rows of Case and pass them
 * to expectDecodes. It decodes each body into a copy of a starting record, then compares the whole
 * record and the error text. Together the rows pin down how keys are matched, how null and
 * repeated keys are handled, which wrong-kind values are skipped and which stop decoding, the
 * int32 bounds, string repair, syntax errors that leave the record untouched, and the nesting
 * limit. The last test checks FoldEqual on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/decoder.h"
#include "json/key_match.h"

namespace json {
namespace {

// Target for the nested object and for each element of the items list. The defaulted == lets a
// test compare a whole decoded record in one step.
struct Inner {
  std::string Name;
  std::int32_t Size = 0;
  bool On = false;
  bool operator==(const Inner&) const = default;
};

// Gives one body a field of each kind Decode handles here: string, int32, bool, string list,
// record and record list. Kind and Mass supply keys with the letters k and s, which the folding
// rows reach through non-ASCII characters.
struct Outer {
  std::string Text;
  std::int32_t Number = 0;
  bool Flag = false;
  std::vector<std::string> Words;
  Inner Nested;
  std::vector<Inner> Items;
  std::string Kind;
  std::string Mass;
  bool operator==(const Outer&) const = default;
};

// The JSON names are all lower case, so an upper-case key in a body can reach a field only through
// case folding.
constexpr Field kInnerFields[] = {
    FieldOf<&Inner::Name>("name"),
    FieldOf<&Inner::Size>("size"),
    FieldOf<&Inner::On>("on"),
};
// The string "Inner" is the type name printed in errors such as "field Inner.on".
constexpr RecordTable kInnerTable = TableOf<Inner>("Inner", kInnerFields);

// Passing &kInnerTable lets Decode descend into objects for nested and items. The same table
// serves the single record and each list element.
constexpr Field kOuterFields[] = {
    FieldOf<&Outer::Text>("text"),
    FieldOf<&Outer::Number>("number"),
    FieldOf<&Outer::Flag>("flag"),
    FieldOf<&Outer::Words>("words"),
    FieldOf<&Outer::Nested>("nested", &kInnerTable),
    FieldOf<&Outer::Items>("items", &kInnerTable),
    FieldOf<&Outer::Kind>("kind"),
    FieldOf<&Outer::Mass>("mass"),
};
// "Outer" names the record in errors, both as "field Outer.number" and as "value of type Outer".
constexpr RecordTable kOuterTable = TableOf<Outer>("Outer", kOuterFields);

// The body as a failure message shows it: escaped, and cut short.
std::string printable(const std::string& text) {
  std::string out;
  // Only the first 200 bytes are shown, because some bodies run to a million bytes. Bytes below
  // 0x20, from 0x7F up, and invalid UTF-8 are written as escapes: a tab, for example, prints as
  // \x09.
  for (unsigned char c : text.substr(0, 200)) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      // %02x gives two lower-case hex digits. The four-character escape plus its terminator fits
      // in buf.
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

// One row: the body, the record expected after decoding, and the exact error text.
struct Case {
  std::string body;
  Outer want;
  const char* err;  // nullptr: no error
};

// Each row decodes into a fresh copy of start, so no row sees another row's writes. The record is
// compared even when an error is expected, which is how the tests show what a failed decode left
// behind. util::Error is tested as false when there is no error, and value_or yields its text.
void expectDecodes(const std::vector<Case>& cases, const Outer& start = Outer{}) {
  for (const Case& c : cases) {
    Outer got = start;
    util::Error err = Decode(c.body, kOuterTable, got);
    // Outer has no printer, so a mismatch reports the escaped body in its place.
    EXPECT_TRUE(got == c.want) << printable(c.body);
    if (c.err == nullptr) {
      EXPECT_FALSE(err) << printable(c.body) << ": " << err.value_or("");
    } else {
      EXPECT_EQ(err.value_or("(no error)"), c.err) << printable(c.body);
    }
  }
}

// The expected record for the many rows where only Text ends up set.
Outer textOnly(std::string text) {
  Outer o;
  o.Text = std::move(text);
  return o;
}

// In the first row, the first items element leaves out "on" and the last is {}, so both keep
// Inner's defaults. The second row shows space, tab, CR and LF allowed around every token and
// around the whole value.
TEST(JsonDecode, FillsEveryKindOfField) {
  Outer full;
  full.Text = "t";
  full.Number = -42;
  full.Flag = true;
  full.Words = {"a", "b"};
  full.Nested = {"n", 3, true};
  full.Items = {{"i1", 1, false}, {"i2", 2, true}, {}};
  full.Kind = "k";
  full.Mass = "m";
  expectDecodes({
      {R"({"text":"t","number":-42,"flag":true,"words":["a","b"],"nested":{"name":"n","size":3,"on":true},)"
       R"("items":[{"name":"i1","size":1},{"name":"i2","size":2,"on":true},{}],"kind":"k","mass":"m"})",
       full, nullptr},
      {" \t\r\n{ \"text\" : \"t\" }\n ", textOnly("t"), nullptr},
      {"{}", Outer{}, nullptr},
  });
}

// A key that matches no name exactly still reaches a field when it equals the name after folding.
// Unknown keys are skipped without error, which is why the look-alike rows and the rows with
// padded, shortened or lengthened keys expect a default Outer and no error.
TEST(JsonDecode, MatchesKeysExactlyThenByCaseFolding) {
  Outer kind;
  kind.Kind = "x";
  Outer mass;
  mass.Mass = "y";
  Outer number;
  number.Number = 7;
  expectDecodes({
      {R"({"TEXT":"a"})", textOnly("a"), nullptr},
      {R"({"TeXt":"a"})", textOnly("a"), nullptr},
      {R"({"Number":7})", number, nullptr},
      // U+212A KELVIN SIGN folds to k, U+017F LONG S to s, raw or escaped.
      {"{\"\xE2\x84\xAAind\":\"x\"}", kind, nullptr},
      {R"({"\u212Aind":"x"})", kind, nullptr},
      {R"({"ma\u017f\u017F":"y"})", mass, nullptr},
      {"{\"MA\xC5\xBFS\":\"y\"}", mass, nullptr},
      // Other look-alikes do not fold onto ASCII letters.
      {R"({"t\u0130xt":"a"})", Outer{}, nullptr},
      {"{\"te\xEF\xBD\x98t\":\"a\"}", Outer{}, nullptr},
      {R"({"text ":"a","tex":"b","texts":"c"})", Outer{}, nullptr},
  });
}

// The two names differ only in case. "LABEL" matches neither exactly and lands in Upper, the
// first-declared field. In the last row, "lAbEl" likewise goes to Upper, while the later exact
// "label" still goes to Lower.
TEST(JsonDecode, ExactKeyWinsOverEarlierCaseVariant) {
  struct Two {
    std::string Upper;
    std::string Lower;
  };
  static constexpr Field kTwoFields[] = {FieldOf<&Two::Upper>("Label"), FieldOf<&Two::Lower>("label")};
  static constexpr RecordTable kTwoTable = TableOf<Two>("Two", kTwoFields);
  struct Row {
    const char* body;
    const char* upper;
    const char* lower;
  };
  const Row rows[] = {
      {R"({"label":"x"})", "", "x"},
      {R"({"Label":"x"})", "x", ""},
      {R"({"LABEL":"x"})", "x", ""},
      {R"({"lAbEl":"x","label":"y"})", "x", "y"},
  };
  for (const Row& row : rows) {
    Two got;
    // An empty util::Error converts to false, so this asserts that decoding succeeded.
    EXPECT_FALSE(Decode(row.body, kTwoTable, got)) << row.body;
    EXPECT_EQ(got.Upper, row.upper) << row.body;
    EXPECT_EQ(got.Lower, row.lower) << row.body;
  }
}

// The value of an unknown key is skipped whole, whatever it holds. That includes nested arrays and
// objects, a "text" buried inside them, an overflowing 1e999, a lone surrogate escape and a
// 401-digit number. None of these sets a field or raises an error.
TEST(JsonDecode, SkipsUnknownMembersWhateverTheirValue) {
  expectDecodes({
      {R"({"zzz":{"a":[1,{"b":null,"text":"no"}],"c":"d"},"text":"t","yyy":[1,2,[3]],"xxx":1e999,)"
       R"("www":-0.5e-7,"vvv":true,"uuu":null,"ttt":"\ud800"})",
       textOnly("t"), nullptr},
      {R"({"big":123456789012345678901234567890,"text":"t"})", textOnly("t"), nullptr},
      {"{\"huge\":1" + std::string(400, '0') + ",\"text\":\"t\"}", textOnly("t"), nullptr},
  });
}

// null leaves a scalar or record field as it was but empties a list field. A top-level null
// changes nothing. Inside a list, null becomes an empty string or a default Inner. A list value
// replaces the old list rather than appending: {"w"} becomes {"x","","y"}.
TEST(JsonDecode, NullLeavesFieldsAndEmptiesLists) {
  Outer start;
  start.Text = "keep";
  start.Number = 5;
  start.Flag = true;
  start.Words = {"w"};
  start.Nested = {"n", 1, true};
  start.Items = {{"i", 2, false}};
  // start with both lists cleared, the expectation for the row that nulls words and items.
  Outer emptied = start;
  emptied.Words.clear();
  emptied.Items.clear();
  expectDecodes({
                    {R"({"text":null,"number":null,"flag":null,"nested":null,"kind":null})", start, nullptr},
                    {R"({"words":null,"items":null})", emptied, nullptr},
                    {"null", start, nullptr},
                    {" null ", start, nullptr},
                    {R"({"words":["x",null,"y"]})", [&] {
                       Outer o = start;
                       o.Words = {"x", "", "y"};
                       return o;
                     }(),
                     nullptr},
                    {R"({"items":[null,{"name":"z"}]})", [&] {
                       Outer o = start;
                       o.Items = {{}, {"z", 0, false}};
                       return o;
                     }(),
                     nullptr},
                },
                start);
}

// Later scalars overwrite earlier ones, and "TEXT" counts as a repeat of "text". A repeated record
// decodes into the existing Inner, so name "n" survives while size becomes 2 and on becomes true.
// A repeated list is replaced whole, so items ends as one element {"",9,false} and does not keep
// name "x".
TEST(JsonDecode, RepeatedKeysDecodeOverEarlierValues) {
  Outer merged;
  merged.Text = "b";
  merged.Nested = {"n", 2, true};
  merged.Words = {"c"};
  merged.Items = {{"", 9, false}};
  expectDecodes({
      {R"({"text":"a","nested":{"name":"n","size":1},"words":["a","b"],"items":[{"name":"x","size":1}],)"
       R"("TEXT":"b","nested":{"size":2},"Nested":{"on":true},"words":["c"],"items":[{"size":9}]})",
       merged, nullptr},
  });
}

// A value of the wrong kind leaves its field as it was, and the rest of the object still decodes.
// The error names the first mismatch only: in the third row it names words, although nested and
// items are also wrong. A later valid "text" still sets the field after an object or array was
// refused for it.
TEST(JsonDecode, WrongKindsLeaveTheirFieldAndDecodingGoesOn) {
  Outer rest;
  rest.Text = "a";
  rest.Kind = "k";
  rest.Mass = "m";
  expectDecodes({
      {R"({"text":"a","number":"5","kind":"k","mass":"m"})", rest,
       "json: cannot unmarshal string into field Outer.number of type int32"},
      {R"({"text":"a","flag":"true","kind":"k","mass":"m"})", rest,
       "json: cannot unmarshal string into field Outer.flag of type bool"},
      {R"({"text":"a","words":"x","nested":[1],"items":{},"kind":"k","mass":"m"})", rest,
       "json: cannot unmarshal string into field Outer.words of type []string"},
      {R"({"text":"a","nested":[1],"kind":"k","mass":"m"})", rest,
       "json: cannot unmarshal array into field Outer.nested of type Inner"},
      {R"({"text":"a","items":{"name":"x"},"kind":"k","mass":"m"})", rest,
       "json: cannot unmarshal object into field Outer.items of type []Inner"},
      {R"({"text":"a","number":true,"kind":"k","mass":"m"})", rest,
       "json: cannot unmarshal bool into field Outer.number of type int32"},
      {R"({"kind":"k","text":{"a":"b"},"mass":"m","text":"a"})", rest,
       "json: cannot unmarshal object into field Outer.text of type string"},
      {R"({"text":"a","words":5,"items":7,"nested":8,"kind":"k","mass":"m"})", rest,
       "json: cannot unmarshal number into field Outer.words of type []string"},
      {R"({"text":[],"mass":"m","kind":"k","text":"a","number":false})", rest,
       "json: cannot unmarshal array into field Outer.text of type string"},
  });
  // A wrong-kind list element becomes a default Inner, and the elements after it still decode. The
  // message names the element type Inner rather than []Inner.
  Outer items;
  items.Items = {{"a", 0, false}, {}, {"b", 0, false}};
  items.Kind = "k";
  expectDecodes({
      {R"({"items":[{"name":"a"},"x",{"name":"b"}],"kind":"k"})", items,
       "json: cannot unmarshal string into field Outer.items of type Inner"},
  });
}

// Only integer literals inside int32 are accepted. Any fraction or exponent, even 2.0 or 2e0, is
// refused, and the literal text appears in the message. The field stays 0 and the "text" after it
// is still decoded.
TEST(JsonDecode, IntegersMustBeWholeAndWithinInt32) {
  struct Row {
    const char* number;
    std::int32_t want;  // 0 with an error
    bool ok;
  };
  const Row rows[] = {
      {"0", 0, true},
      {"-0", 0, true},
      {"2147483647", 2147483647, true},
      {"-2147483648", -2147483647 - 1, true},
      {"2147483648", 0, false},
      {"-2147483649", 0, false},
      {"99999999999999999999", 0, false},
      {"2.0", 0, false},
      {"2.5", 0, false},
      {"2e0", 0, false},
      {"2E+1", 0, false},
      {"-1e-2", 0, false},
      {"1e999", 0, false},
  };
  for (const Row& row : rows) {
    Outer got;
    const std::string body = std::string(R"({"number":)") + row.number + R"(,"text":"after"})";
    util::Error err = Decode(body, kOuterTable, got);
    EXPECT_EQ(got.Number, row.want) << row.number;
    EXPECT_EQ(got.Text, "after") << row.number;
    if (row.ok) {
      EXPECT_FALSE(err) << row.number;
    } else {
      EXPECT_EQ(err.value_or(""), std::string("json: cannot unmarshal number ") + row.number +
                                      " into field Outer.number of type int32");
    }
  }
}

// A number given to a string or bool field ends decoding at that point, and the fields after it
// stay unset. In the nested row, name is set but size and text are not. In the words row the bad
// element leaves an empty string slot, and "y" and text are never reached.
TEST(JsonDecode, ANumberForATextOrBooleanStopsTheDecoding) {
  Outer before;
  before.Text = "a";
  before.Number = 1;
  Outer nested;
  nested.Nested.Name = "n";
  Outer words;
  words.Words = {"x", ""};
  expectDecodes({
      {R"({"text":"a","number":1,"kind":5,"mass":"m","flag":true})", before,
       "json: cannot unmarshal number into field Outer.kind of type string"},
      {R"({"text":"a","number":1,"flag":0,"mass":"m"})", before,
       "json: cannot unmarshal number into field Outer.flag of type bool"},
      {R"({"nested":{"name":"n","on":1,"size":3},"text":"after"})", nested,
       "json: cannot unmarshal number into field Inner.on of type bool"},
      {R"({"words":["x",3,"y"],"text":"after"})", words,
       "json: cannot unmarshal number into field Outer.words of type string"},
      // The stop is reported rather than an earlier wrong kind.
      {R"({"number":"x","text":5})", Outer{}, "json: cannot unmarshal number into field Outer.text of type string"},
  });
}

// A surrogate pair becomes one four-byte UTF-8 character. Each unpaired surrogate becomes one
// replacement character, so a high surrogate followed by a full pair gives a replacement then the
// pair. Raw invalid bytes are replaced one per byte, so a three-byte encoded surrogate gives three
// replacements and a cut-off two-byte sequence gives two.
TEST(JsonDecode, DecodesEscapesAndRepairsBadText) {
  expectDecodes({
      {R"({"text":"\u00e9\n\t\"\\\/\b\f\r"})", textOnly("\xC3\xA9\n\t\"\\/\b\f\r"), nullptr},
      {R"({"text":"\u0041\u00E9\u20ac"})", textOnly("A\xC3\xA9\xE2\x82\xAC"), nullptr},
      {R"({"text":"\ud83d\ude00"})", textOnly("\xF0\x9F\x98\x80"), nullptr},
      {R"({"text":"\uD83D\uDE00!"})", textOnly("\xF0\x9F\x98\x80!"), nullptr},
      // Unpaired surrogates read as U+FFFD, one each.
      {R"({"text":"\ud800"})", textOnly("\xEF\xBF\xBD"), nullptr},
      {R"({"text":"\ud800x"})", textOnly("\xEF\xBF\xBDx"), nullptr},
      {R"({"text":"\udc00"})", textOnly("\xEF\xBF\xBD"), nullptr},
      {R"({"text":"\ud800\u0041"})", textOnly("\xEF\xBF\xBD" "A"), nullptr},
      {R"({"text":"\ud800\ud800\udc00"})", textOnly("\xEF\xBF\xBD\xF0\x90\x80\x80"), nullptr},
      {R"({"text":"\udc00\ud800"})", textOnly("\xEF\xBF\xBD\xEF\xBF\xBD"), nullptr},
      // An escaped backslash before "uD800" is no escape.
      {R"({"text":"\\uD800"})", textOnly("\\uD800"), nullptr},
      // Invalid UTF-8 becomes U+FFFD byte by byte; valid text passes unchanged.
      {"{\"text\":\"a\xFF" "b\"}", textOnly("a\xEF\xBF\xBD" "b"), nullptr},
      {"{\"text\":\"\xED\xA0\x80\"}", textOnly("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"), nullptr},
      {"{\"text\":\"\xE2\x82\"}", textOnly("\xEF\xBF\xBD\xEF\xBF\xBD"), nullptr},
      {"{\"text\":\"\xF0\x9F\x98\x80 \xE2\x80\xA8\"}", textOnly("\xF0\x9F\x98\x80 \xE2\x80\xA8"), nullptr},
  });
}

// Every syntax error leaves start untouched, even when the bad byte follows a complete valid
// object. So the whole body is checked before any field is written. Messages quote the offending
// byte, and unprintable bytes appear as '\x00' or '\t'. A leading byte-order mark, trailing NUL,
// comments and NaN are all refused, and "[1e999" reports the missing end rather than the overflow.
TEST(JsonDecode, MalformedBodiesFillNothing) {
  Outer start;
  start.Text = "before";
  const Case cases[] = {
      {"", start, "unexpected end of JSON input"},
      {"   ", start, "unexpected end of JSON input"},
      {"{", start, "unexpected end of JSON input"},
      {R"({"text":"changed")", start, "unexpected end of JSON input"},
      {R"({"text":"changed)", start, "unexpected end of JSON input"},
      {R"({"text":"changed"}x)", start, "invalid character 'x' after top-level value"},
      {R"({"text":"changed"} {})", start, "invalid character '{' after top-level value"},
      {R"({"text":"changed",})", start, "invalid character '}' looking for beginning of object key string"},
      {R"({"text" "changed"})", start, "invalid character '\"' after object key"},
      {R"({"text":"changed" "kind":"k"})", start, "invalid character '\"' after object key:value pair"},
      {R"({"words":["a" "b"]})", start, "invalid character '\"' after array element"},
      {R"({'text':1})", start, "invalid character '\\'' looking for beginning of object key string"},
      {"x", start, "invalid character 'x' looking for beginning of value"},
      {R"({"text":"changed","number":01})", start, "invalid character '1' after object key:value pair"},
      {R"({"number":1.})", start, "invalid character '}' after decimal point in numeric literal"},
      {R"({"number":1e})", start, "invalid character '}' in exponent of numeric literal"},
      {R"({"number":-})", start, "invalid character '}' looking for beginning of value"},
      {R"({"number":+1})", start, "invalid character '+' looking for beginning of value"},
      {R"({"text":"changed","flag":tru})", start, "invalid character '}' looking for beginning of value"},
      {"{\"text\":\"a\tb\"}", start, "invalid character '\\t' in string literal"},
      {R"({"text":"\x"})", start, "invalid character 'x' in string escape code"},
      {R"({"text":"\u12g4"})", start, "invalid character 'g' in \\u hexadecimal character escape"},
      {"\xEF\xBB\xBF{}", start, "invalid character '\\xef' looking for beginning of value"},
      {std::string("{}\0", 3), start, "invalid character '\\x00' after top-level value"},
      {std::string("{\"text\":\"changed\"}\0{", 20), start, "invalid character '\\x00' after top-level value"},
      {std::string("{\"text\":\"a\0b\"}", 14), start, "invalid character '\\x00' in string literal"},
      {std::string("\0", 1), start, "invalid character '\\x00' looking for beginning of value"},
      {"[1e999", start, "unexpected end of JSON input"},
      {R"({"text":"changed","x":NaN})", start, "invalid character 'N' looking for beginning of value"},
      {R"({"text":"changed"}/*c*/)", start, "invalid character '/' after top-level value"},
  };
  // expectDecodes takes a vector, so the array is copied into one.
  expectDecodes(std::vector<Case>(std::begin(cases), std::end(cases)), start);
}

// Only an object or null may appear at the top. Any other kind names "value of type Outer" and
// leaves start as it was.
TEST(JsonDecode, TopLevelValuesOtherThanObjectsAreErrors) {
  Outer start;
  start.Text = "before";
  expectDecodes({
                    {"[]", start, "json: cannot unmarshal array into value of type Outer"},
                    {R"("text")", start, "json: cannot unmarshal string into value of type Outer"},
                    {"5", start, "json: cannot unmarshal number into value of type Outer"},
                    {"true", start, "json: cannot unmarshal bool into value of type Outer"},
                },
                start);
}

// The depth count includes the record's own object. nested(3) builds {"zzz":[[]],"text":"t"}: the
// object plus two brackets is three levels. 10000 levels decode, and 10001 fail with nothing
// filled. The two unterminated bodies report the depth error rather than an early end, so the
// limit is checked as each level opens.
TEST(JsonDecode, NestingDeeperThanTenThousandLevelsIsAnError) {
  auto nested = [](std::size_t depth) {
    // The record's own object is the first level.
    return R"({"zzz":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + R"(,"text":"t"})";
  };
  expectDecodes({
      {nested(10000), textOnly("t"), nullptr},
      {nested(10001), Outer{}, "exceeded max depth"},
      {std::string(1'000'000, '['), Outer{}, "exceeded max depth"},
      {[] {
         std::string deep;
         // Each pass opens one object and one key and closes nothing, giving 20000 unclosed
         // levels.
         for (int i = 0; i < 20000; ++i) deep += R"({"a":)";
         return deep;
       }(),
       Outer{}, "exceeded max depth"},
  });
}

TEST(FoldEqual, FoldsOnlyOntoAsciiLetters) {
  struct Row {
    const char* key;
    const char* name;
    bool want;
  };
  const Row rows[] = {
      {"group_A", "group_a", true},  {"group_A", "GROUP_A", true},    {"group_A", "group-A", false},
      {"kind", "\xE2\x84\xAAIND", true}, {"status", "\xC5\xBFtatu\xC5\xBF", true}, {"status", "statu", false},
      {"status", "statuss", false},  {"id", "\xC4\xB0" "d", false},  {"id", "\xC4\xB1" "d", false},
      {"_id", "_ID", true},          {"kind", "k\xFFnd", false},      {"", "", true},
  };
  for (const Row& row : rows) EXPECT_EQ(FoldEqual(row.key, row.name), row.want) << row.key << " / " << row.name;
}

}  // namespace
}  // namespace json
