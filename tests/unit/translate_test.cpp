/*
 * Checks the placeholder filler myT and the per-language translation functions handed out by the
 * catalogue registry: how values fill {{.Name}} placeholders, and how lookups translate, fall back
 * to the id and pick up a later catalogue load.
 */
#include <gtest/gtest.h>

#include "i18n/catalogue_file.h"
#include "i18n/translate.h"

namespace quillmar {
namespace {

TEST(Template, FillsPlaceholdersVerbatimAndMarksMissingValues) {
  struct Case {
    std::string text;
    TemplateData data;
    std::string want;
  };
  // Values are neither filled again nor formatted, so a value holding "{{.Err}} %d" comes back
  // unchanged. "{{ .A}}" with a space and the bare "{{.}}" are not placeholders, so they stay as
  // written.
  const Case cases[] = {
      {"Performing {{.Command}} command", {{"Command", "quillmar-show"}}, "Performing quillmar-show command"},
      {"{{.Err}}\n", {{"Err", "boom"}}, "boom\n"},
      {"a {{.Missing}} b", {{"Other", "x"}}, "a <no value> b"},
      {"${{.EndPoint}} 100%s", {{"EndPoint", "E"}}, "$E 100%s"},
      {"{{.Err}}", {{"Err", "{{.Err}} %d"}}, "{{.Err}} %d"},
      {"{{.A}}{{.A}}", {{"A", "1"}}, "11"},
      {"{{ .A}} {{.}}", {{"A", "1"}}, "{{ .A}} {{.}}"},
      // Only the placeholders a catalogue may hold are filled: a name starts with a letter.
      {"{{.1A}} {{.{{.A}}", {{"1A", "x"}, {"A", "1"}}, "{{.1A}} {{.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(myT(c.text, c.data), c.want) << c.text;
}

TEST(Translate, FallsBackToTheIdFilledAndReadsOnlyItsOwnLanguage) {
  i18n::ResetRegistryForTesting();
  ASSERT_EQ(i18n::LoadCatalogueFile("fr.json", R"([{"id": "Performing {{.Command}} command",
                                                     "translation": "Exécution de la commande {{.Command}}"}])"),
            std::nullopt);
  TranslateFunc french = i18n::TranslateFuncFor("fr");
  TranslateFunc english = i18n::TranslateFuncFor("en_US");
  TemplateData data{{"Command", "quillmar-show"}};
  EXPECT_EQ(french("Performing {{.Command}} command", &data), "Exécution de la commande quillmar-show");
  EXPECT_EQ(english("Performing {{.Command}} command", &data), "Performing quillmar-show command");
  EXPECT_EQ(french("label", nullptr), "label");
  // The fallback still fills the id, so with null data its placeholder reads <no value>.
  EXPECT_EQ(french("Waiting {{.Time}}", nullptr), "Waiting <no value>");

  // A later non-empty translation replaces an earlier one; an empty one does not.
  ASSERT_EQ(i18n::LoadCatalogueFile("fr.json", R"([{"id": "label", "translation": "étiquette"}, {"id": "label"}])"),
            std::nullopt);
  // The function made before the reload sees the new entry, so lookups read the registry when
  // called. The trailing entry with no translation leaves "étiquette" in place.
  EXPECT_EQ(french("label", nullptr), "étiquette");
  i18n::ResetRegistryForTesting();
}

}  // namespace
}  // namespace quillmar
