// Reading catalogue files: what is accepted, what fails, and how entries register.
#include "i18n/catalogue_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "i18n/translate.h"

namespace quillmar::i18n {
namespace {

// Only the prefix and the ending are matched. Offsets in template errors count within the
// translation: in "y {{.A}" the "{{" at byte 2 never closes.
TEST(ParseCatalogue, RejectsMalformedFilesWithAReason) {
  struct Case {
    std::string json;
    std::string wantEnd;
  };
  // Rejected placeholders include inner spaces, a missing dot, an empty name and a leading digit.
  // In "ok {{.A}} {{" the dangling "{{" sits at byte 10 (3 + 6 + 1).
  const Case cases[] = {
      {"", "invalid JSON at byte 0: The document is empty."},
      {R"([{"id": "a"} {"id": "b"}])", "invalid JSON at byte 13: Missing a comma or ']' after an array element."},
      {R"([] [])", "invalid JSON at byte 3: The document root must not be followed by other values."},
      {"[{\"id\": \"\xff\"}]", "invalid JSON at byte 9: Invalid encoding in string."},
      {R"({"id": "a"})", "the top-level value is not an array"},
      {R"(["a"])", "entry 1 is not an object"},
      {R"([{"id": "a"}, {"translation": "b"}])", "entry 2 has no text \"id\""},
      {R"([{"id": 7, "translation": "b"}])", "entry 1 has no text \"id\""},
      {R"([{"id": "a", "translation": {"one": "b"}}])", "entry 1: \"translation\" is not a text"},
      {R"([{"id": "x {{.A}}", "translation": "y {{.A}"}])",
       R"(entry 1: the translation of "x {{.A}}" is not a well-formed template: "{{" at byte 2 does not open a {{.Name}} placeholder)"},
      {R"([{"id": "x", "translation": "{{ .A }}"}])", "byte 0 does not open a {{.Name}} placeholder"},
      {R"([{"id": "x", "translation": "{{A}}"}])", "byte 0 does not open a {{.Name}} placeholder"},
      {R"([{"id": "x", "translation": "{{.}}"}])", "byte 0 does not open a {{.Name}} placeholder"},
      {R"([{"id": "x", "translation": "{{.1A}}"}])", "byte 0 does not open a {{.Name}} placeholder"},
      {R"([{"id": "x", "translation": "ok {{.A}} {{"}])", "byte 10 does not open a {{.Name}} placeholder"},
      // A syntax error is reported even after a fault in an earlier record.
      {R"([1, {"id": "a"} {"id": "b"}])", "invalid JSON at byte 16: Missing a comma or ']' after an array element."},
      // Only a record's own first "id" counts.
      {R"([{"id": 1, "id": "a"}])", "entry 1 has no text \"id\""},
      {R"([{"meta": {"id": "a"}, "translation": "b"}])", "entry 1 has no text \"id\""},
      {R"([{"translation": 2, "id": "a"}, {"id": 3}])", "entry 1: \"translation\" is not a text"},
  };
  for (const Case& c : cases) {
    std::string bytes = c.json;
    auto entries = ParseCatalogue(bytes, "xx.json");
    ASSERT_FALSE(entries.ok()) << c.json;
    EXPECT_TRUE(entries.err->starts_with("catalogue xx.json: ")) << *entries.err;
    // The failing input and the full message are printed, so a mismatch shows both.
    EXPECT_TRUE(entries.err->ends_with(c.wantEnd)) << c.json << "\n got: " << *entries.err;
  }
}

TEST(ParseCatalogue, ReadsEntriesInOrderIgnoringOtherMembers) {
  using Entries = std::vector<std::pair<std::string, std::string>>;  // id, translation
  struct Case {
    std::string json;
    Entries want;
  };
  // Repeated ids stay separate entries in file order, a record with no "translation" gets an empty
  // one, and a lone "}}" is plain text.
  const Case cases[] = {
      {R"([
        {"id": "a\n{{.X}}", "translation": "A\n{{.X}} }} {{.Y_2}}", "modified": false},
        {"id": "b", "id_error": "ignored", "translation_error": 3},
        {"id": "c", "translation": "plain"},
        {"id": "a\n{{.X}}", "translation": "A again"}
      ])",
       {{"a\n{{.X}}", "A\n{{.X}} }} {{.Y_2}}"}, {"b", ""}, {"c", "plain"}, {"a\n{{.X}}", "A again"}}},
      // Only a record's own first "id" and "translation" count; nested values are skipped.
      {R"([
        {"translation": "first", "id": "a", "translation": {"id": "nested", "translation": 1}},
        {"extra": [{"id": "x"}, [["y"]]], "id": "b", "id": 2, "translation": "{{.N}}"}
      ])",
       {{"a", "first"}, {"b", "{{.N}}"}}},
  };
  for (const Case& c : cases) {
    std::string bytes = c.json;
    auto entries = ParseCatalogue(bytes, "xx.json");
    ASSERT_TRUE(entries.ok()) << *entries.err;
    Entries got;
    for (const CatalogueEntry& entry : entries.value) got.emplace_back(entry.id, entry.translation);
    // Entries are compared as ordered (id, translation) pairs, so both order and duplicates
    // matter.
    EXPECT_EQ(got, c.want) << c.json;
  }
}

// The embedded catalogues skip the encoding check; apart from that check, parsing must
// not change. Short inputs matter too: they start out inside the string object itself.
TEST(ParseCatalogue, ReadsTheSameWithTheEncodingCheckDoneAtBuild) {
  // The inputs range from an empty array and a short entry to non-ASCII text, JSON escapes, a long
  // entry and several malformed files. Each must give the same error and the same entries under
  // both modes.
  const std::string inputs[] = {
      "[]",
      " [ ] ",
      R"([{"id":"a"}])",
      R"([{"id": "é\u00e9\n\"q\"", "translation": "Exécution {{.Command}}\t"}, {"id": "b", "translation": ""}])",
      "[\n  {\n    \"id\": \"" + std::string(100, 'x') + "\",\n    \"translation\": \"" + std::string(37, 'y') +
          "\"\n  }\n]\n",
      R"([{"id": "a"} {"id": "b"}])",
      R"([{"id": "a\x"}])",
      "[{\"id\": \"a\u0001\"}]",
      R"([{"id": "a"}, 1])",
      R"([{"id": "x", "translation": "{{.}}"}])",
  };
  for (const std::string& input : inputs) {
    // Each mode parses its own copy of the input.
    std::string checked = input;
    std::string unchecked = input;
    auto want = ParseCatalogue(checked, "xx.json", Utf8Check::kValidate);
    auto got = ParseCatalogue(unchecked, "xx.json", Utf8Check::kDoneAtBuild);
    // Asserting the error and the size first keeps the loop from indexing past got.value.
    ASSERT_EQ(got.err, want.err) << input;
    ASSERT_EQ(got.value.size(), want.value.size()) << input;
    for (std::size_t i = 0; i < want.value.size(); ++i) {
      EXPECT_EQ(got.value[i].id, want.value[i].id) << input;
      EXPECT_EQ(got.value[i].translation, want.value[i].translation) << input;
    }
  }
}

TEST(LoadCatalogueFile, RegistersUnderTheFileNamesLanguageLaterEntriesWinning) {
  // Starts from an empty registry. The language is the file name without ".json", so "xx_YY.json"
  // registers under "xx_YY", and a lookup under "xx" gives "a" back unchanged.
  ResetRegistryForTesting();
  ASSERT_EQ(LoadCatalogueFile("xx_YY.json", R"([{"id": "a", "translation": "first"},
                                                {"id": "a", "translation": "second"},
                                                {"id": "b", "translation": "kept"}])"),
            std::nullopt);
  // A second file adds to the same language: "b" without a translation keeps "kept", and "c" is
  // new.
  ASSERT_EQ(LoadCatalogueFile("xx_YY.json", R"([{"id": "b"}, {"id": "c", "translation": "{{.N}}!"}])"), std::nullopt);
  TranslateFunc translate = TranslateFuncFor("xx_YY");
  TemplateData data{{"N", "7"}};
  EXPECT_EQ(translate("a", nullptr), "second");
  EXPECT_EQ(translate("b", nullptr), "kept");  // an empty translation never replaces one
  EXPECT_EQ(translate("c", &data), "7!");
  EXPECT_EQ(TranslateFuncFor("xx")("a", nullptr), "a");

  // The name must end in ".json" with something before it, so ".json" alone fails too.
  EXPECT_EQ(LoadCatalogueFile("xx.yaml", "[]"), "catalogue xx.yaml: not a \".json\" file");
  EXPECT_EQ(LoadCatalogueFile(".json", "[]"), "catalogue .json: not a \".json\" file");
  // A fault in entry 2 fails the whole file, so entry 1's "a" never registers under "zz".
  EXPECT_EQ(LoadCatalogueFile("zz.json", R"([{"id": "a", "translation": "x"}, 1])"),
            "catalogue zz.json: entry 2 is not an object");
  EXPECT_EQ(TranslateFuncFor("zz")("a", nullptr), "a");  // nothing of a failed file registers
  // Clears the registry again so later tests start empty.
  ResetRegistryForTesting();
}

}  // namespace
}  // namespace quillmar::i18n
