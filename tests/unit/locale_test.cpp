// Locale choice from LANG and the configured locale, and translation after loading.
#include "i18n/locale.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "i18n/translate.h"
#include "scoped_env.h"
#include "util/output.h"
#include "util/process.h"

namespace quillmar {
namespace {

// The unsupported value is appended to this prefix, exactly as it was given.
const std::string kWarning = "Using en_US because the configured locale is not supported: ";

// A non-empty LANG decides the locale; when it is unset or empty, the configured locale is used.
// Any fr region gives fr, and en with region US gives en_US, whether the region is joined by _ or
// - and whatever follows the region. Matching is case-sensitive, so "FR" fails. An unsupported
// LANG gives en_US with a warning naming LANG, even when the configured value would have been
// supported, as in the "en" / "fr" row.
TEST(GetSupportedLocale, ChoosesFromLangThenTheConfiguredLocale) {
  struct Case {
    std::optional<std::string> lang;  // nullopt: unset
    std::string configured;
    std::string locale;
    std::string warning;
  };
  const Case cases[] = {
      {std::nullopt, "", "en_US", ""},
      {"", "", "en_US", ""},
      {std::nullopt, "fr_FR", "fr", ""},
      {"", "fr_FR", "fr", ""},
      {"fr-CA", "en_US", "fr", ""},
      {"en_US.UTF-8", "fr", "en_US", ""},
      {"fr_FR.UTF-8", "en_US", "fr", ""},
      {"en_US", "", "en_US", ""},
      {"fr", "", "fr", ""},
      {"en-US", "", "en_US", ""},
      {"en-US-x", "", "en_US", ""},  // only the first "-" becomes "_"
      {"en_USA", "", "en_US", ""},
      {"en", "fr", "en_US", kWarning + "en"},
      {"en-GB", "fr", "en_US", kWarning + "en-GB"},
      {"C.UTF-8", "fr", "en_US", kWarning + "C.UTF-8"},
      {"C", "", "en_US", kWarning + "C"},
      {"FR", "fr", "en_US", kWarning + "FR"},
      {"f", "", "en_US", kWarning + "f"},
      {"de_DE.UTF-8", "fr", "en_US", kWarning + "de_DE.UTF-8"},
      {std::nullopt, "de", "en_US", kWarning + "de"},
      {"ja_JP", "", "en_US", kWarning + "ja_JP"},
      {"pt-BR", "", "en_US", kWarning + "pt-BR"},
      {"zh-tw", "fr", "en_US", kWarning + "zh-tw"},
      {"zh-cn", "", "en_US", kWarning + "zh-cn"},
      {"zh_CN", "", "en_US", kWarning + "zh_CN"},
      {"zh_Hans", "", "en_US", kWarning + "zh_Hans"},
  };
  for (const Case& c : cases) {
    // LANG holds the row's value, or is unset for nullopt, while this iteration runs.
    testing_support::ScopedEnv lang("LANG", c.lang);
    auto [locale, warning] = getSupportedLocale(c.configured);
    const std::string row = "LANG=" + c.lang.value_or("(unset)") + " configured=" + c.configured;
    EXPECT_EQ(locale, c.locale) << row;
    EXPECT_EQ(warning, c.warning) << row;
  }
}

// The registry is cleared before and after each test, so a catalogue loaded by one test is never
// seen by another.
class Catalogues : public ::testing::Test {
 protected:
  void SetUp() override { i18n::ResetRegistryForTesting(); }
  void TearDown() override { i18n::ResetRegistryForTesting(); }
};

// Ids found in the French catalogue are translated. Ids it lacks come back in English with their
// placeholders filled, as the deployment message and "label" show. Each {{.Name}} is replaced by
// the matching entry in data.
TEST_F(Catalogues, FrenchTranslatesTellingRowsAndLeavesEnglishOnlyIdsEnglish) {
  TranslateFunc french = initWithLocale("fr");
  struct Case {
    std::string id;
    TemplateData data;
    std::string want;
  };
  const Case cases[] = {
      {"Performing {{.Command}} command", {{"Command", "quillmar-show"}}, "Exécution de la commande quillmar-show"},
      {"\nCompleted command {{.Command}}", {{"Command", "quillmar-list"}}, "\nCommande terminée quillmar-list"},
      {"Missing value for argument -{{.Name}}: {{.Usage}}",
       {{"Name", "timeout"}, {"Usage", "the time-out"}},
       "Valeur manquante pour l'argument -timeout:the time-out"},
      {"Error issuing {{.Command}} command, timeout of {{.Time}} reached\n",
       {{"Command", "quillmar-show"}, {"Time", "55s"}},
       "Erreur lors de l'émission de la commande quillmar-show, délai d'attente de 55s atteint\n"},
      {"Invalid URL: {{.Url}}", {{"Url", "ftp://x"}}, "URL non valide : ftp://x"},
      {"time remaining", {}, "temps restant"},
      {"label", {}, "label"},
      {"Creating deployment from {{.GroupA}} to {{.GroupB}} in space {{.SpaceName}}, algorithm is '{{.Algorithm}}'...",
       {{"GroupA", "a"}, {"GroupB", "b"}, {"SpaceName", "s"}, {"Algorithm", "rb"}},
       "Creating deployment from a to b in space s, algorithm is 'rb'..."},
  };
  for (const Case& c : cases) EXPECT_EQ(french(c.id, &c.data), c.want) << c.id;
}

// The English text for the algorithm error drops the id's trailing newline. nullptr data is
// accepted for an id with no placeholders.
TEST_F(Catalogues, EnglishGivesTheAlgorithmErrorWithoutItsNewline) {
  TranslateFunc english = initWithLocale("en_US");
  TemplateData data{{"AllowedValues", "rb, rorb"}};
  EXPECT_EQ(english("Error checking algorithm value: algorithm must be one of ({{.AllowedValues}})\n", &data),
            "Error checking algorithm value: algorithm must be one of (rb, rorb)");
  EXPECT_EQ(english("start group", nullptr), "start group");
}

// Loading the same locale again leaves a previously returned TranslateFunc working.
TEST_F(Catalogues, LoadingTwiceChangesNothing) {
  TranslateFunc french = initWithLocale("fr");
  initWithLocale("fr");
  EXPECT_EQ(french("successor group", nullptr), "groupe du successeur");
}

// nullopt means the asset loaded; otherwise the result is the message. The lookup is
// case-sensitive, so "FR" is not found.
TEST_F(Catalogues, OnlyEmbeddedLocalesLoad) {
  EXPECT_EQ(loadFromAsset("de"), "Asset i18n/messages/de.json not found");
  EXPECT_EQ(loadFromAsset("FR"), "Asset i18n/messages/FR.json not found");
  EXPECT_EQ(loadFromAsset("fr"), std::nullopt);
}

// Thrown by the test exit handler so that initWithLocale unwinds back into the test instead of
// ending the process. It carries the exit status.
struct ExitCalled : std::runtime_error {
  int status;
  explicit ExitCalled(int s) : std::runtime_error("exit"), status(s) {}
};

// A catalogue that fails to load writes its message to standard output, not standard error, and
// exits with status 1. If no exit were requested, status would stay -1 and the check would fail.
TEST_F(Catalogues, ACatalogueThatCannotLoadEndsTheProcess) {
  std::string out, err;
  util::CaptureStandardStreamsForTesting(&out, &err);
  util::SetExitHandlerForTesting([](int status) { throw ExitCalled(status); });
  int status = -1;
  try {
    initWithLocale("de");
  } catch (const ExitCalled& exit) {
    status = exit.status;
  }
  // The handler and the stream capture are reset before the checks, so a failing expectation
  // cannot leave them in place for later tests.
  util::SetExitHandlerForTesting(nullptr);
  util::CaptureStandardStreamsForTesting(nullptr, nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "Error loading the message catalogue for locale de: Asset i18n/messages/de.json not found\n");
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace quillmar
