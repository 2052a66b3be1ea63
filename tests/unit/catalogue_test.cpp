// The two embedded catalogues checked as data: their shape, the texts that must be
// exactly so, and the ids the program passes to the translate function.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "i18n/locale.h"
#include "i18n/resources.h"
#include "i18n/translate.h"

namespace quillmar {
namespace {

// One catalogue record as rapidjson sees it. Every member name is kept in file order, but only
// string values go into texts. id() and translation() use map::at, so a record lacking either
// throws std::out_of_range.
struct Record {
  std::vector<std::string> members;  // member names in file order
  std::map<std::string, std::string> texts;
  bool hasModified = false;
  bool modified = false;
  const std::string& id() const { return texts.at("id"); }
  const std::string& translation() const { return texts.at("translation"); }
};

// EXPECT is used instead of ASSERT because gtest's ASSERT macros only work in functions returning
// void.
std::vector<Record> readCatalogue(const std::string& locale) {
  util::Result<std::string> bytes = resources::Asset("i18n/messages/" + locale + ".json");
  EXPECT_TRUE(bytes.ok()) << bytes.err.value_or("");
  rapidjson::Document document;
  document.Parse(bytes.value.data(), bytes.value.size());
  EXPECT_FALSE(document.HasParseError());
  std::vector<Record> records;
  for (const rapidjson::Value& entry : document.GetArray()) {
    Record record;
    for (const auto& member : entry.GetObject()) {
      std::string name = member.name.GetString();
      record.members.push_back(name);
      // A non-string member still goes into members, so the member-order tests see it even though
      // texts does not.
      if (member.value.IsString()) record.texts[name] = member.value.GetString();
      if (name == "modified") {
        record.hasModified = true;
        // Only a JSON true counts as modified; any non-bool value reads as false and also fails
        // the expectation below.
        record.modified = member.value.IsBool() && member.value.GetBool();
        EXPECT_TRUE(member.value.IsBool()) << record.texts["id"];
      }
    }
    records.push_back(std::move(record));
  }
  return records;
}

// Function-local statics parse each catalogue once and share the records among all tests in the
// binary.
const std::vector<Record>& english() {
  static const std::vector<Record> records = readCatalogue("en_US");
  return records;
}
const std::vector<Record>& french() {
  static const std::vector<Record> records = readCatalogue("fr");
  return records;
}

// A set collapses repeated ids; this is how 142 English records give 139 ids.
std::set<std::string> idsOf(const std::vector<Record>& records) {
  std::set<std::string> ids;
  for (const Record& record : records) ids.insert(record.id());
  return ids;
}

// Matches only the exact {{.Name}} form, with a letter or underscore first. A multiset makes a
// placeholder used twice count twice on both sides.
std::multiset<std::string> placeholdersOf(const std::string& text) {
  static const std::regex placeholder(R"(\{\{\.[A-Za-z_][A-Za-z0-9_]*\}\})");
  std::multiset<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it) {
    found.insert(it->str());
  }
  return found;
}

// kBanner is an English id lacking "modified" whose translation differs and which French lacks.
// kAlgorithmError's English translation drops the final newline. kFrenchOnly is the one French id
// absent from English, and kUsageId is the only entry with alternative texts.
const std::string kBanner = "{{.CommandMessage}} in org {{.OrgName}} / space {{.SpaceName}} as {{.UserName}}...";
const std::string kAlgorithmError = "Error checking algorithm value: algorithm must be one of ({{.AllowedValues}})\n";
const std::string kFrenchOnly = "Creating deployment from {{.GroupA}} to {{.GroupB}} in space {{.SpaceName}}...";
const std::string kUsageId = "Error parsing command line, expected {{.Args}} arguments.\n\nUsage:\n\n{{.Usage}}\n";

struct PassedId {
  std::string id;
  // True for ids that French lacks, so under "fr" they come back in English.
  bool englishOnly;
};

// The ids the program passes to T.
const std::vector<PassedId> kPassedToT = {
    {"Could not get usage for command ({{.Command}})", false},
    {"Unexpected subcommand {{.Command}}, try --help to see subcommands", false},
    {"Error issuing {{.Command}} command, timeout of {{.Time}} reached\n", false},
    {"\nCompleted command {{.Command}}", false},
    {"override ${{.EndPoint}} with scheme://hostname:port of the {{.Root}} service", false},
    {"Error parsing command line, could not get usage for command {{.Name}}:  {{.Error}}\n", false},
    {"Error parsing command line, expected {{.Args}} arguments.\n\nUsage:\n\n{{.Usage}}\n", false},
    {"Error parsing command line: {{.Err}}\n\nUsage:\n{{.Usage}}\n", false},
    {"Error parsing command line, positional argument(s) unexpected.\n\nUsage:\n{{.Usage}}\n", false},
    {"Error trying to parse command line, could not parse wait '{{.Flag}}' as a duration (eg. 1s, 2m, 1.5h, 1h30m, "
     "etc..): {{.Err}}\n",
     false},
    {"Performing {{.Command}} command", false},
    {"Missing value for argument -{{.Name}}: {{.Usage}}", false},
    {"Error creating new Duration from string ({{.Time}})", false},
    {"Invalid URL: {{.Url}}", false},
    {"Error reading response body: {{.Err}}", false},
    {"Unexpected response using service endpoint ({{.EndPoint}}), error code = {{.StatusCode}}, message = {{.Body}} "
     "(headers = {{.Headers}})",
     false},
    {"-v/--verbose flag is deprecated; use CF_TRACE environment variable", false},
    {"service endpoint:", true},
    {"server version:", true},
    {"UI endpoint:", true},
    {"backends:", true},
    {"Creating deployment from {{.GroupA}} to {{.GroupB}} in space {{.SpaceName}}, algorithm is '{{.Algorithm}}'...",
     true},
    {"Error checking algorithm value: algorithm must be one of ({{.AllowedValues}})\n", true},
    {"Error creating deployment deployment: {{.Status}}\n", false},
    {"Advancing deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...", false},
    {"Error in step command: Must supply -{{.Force}} option when Deployment has autotransition == true\n", false},
    {"Error trying to advance phase: {{.Err}}\n", false},
    {"Rolling back deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...", false},
    {"Error rolling back deployment ({{.Id}})\n", false},
    {"label", true},
    {"id", true},
    {"status", true},
    {"start group", false},
    {"successor group", false},
    {"phase", true},
    {"time remaining", false},
    {"routes", true},
    {"Showing status for deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...", false},
    {"Deleting deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...", false},
    {"Error deleting deployment ({{.Id}}), may need to 'rollback' the deployment first\n", false},
    {"Successfully deleted deployment ({{.Id}})\n", false},
    {"Pausing deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...", false},
    {"Resuming deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...", false},
    {"The expected phase.  Can be one of: ({{.ValuesAllowed}})", false},
    {"Error checking phase for deployment ({{.Value}}): phase must be one of ({{.AllowedValues}})\n", false},
    {"Error checking phase for deployment, could not parse wait as a duration (eg. 1s, 2m, 1.5h, 1h30m, etc..): "
     "{{.Err}}\n",
     false},
    {"Current phase ({{.Current}}) after desired phase ({{.Check}})\n", false},
    {"Already in expected phase ({{.Phase}})\n", false},
    {"Waiting {{.Time}} for deployment ({{.Id}}) to transition from current phase ({{.Current}}) to phase "
     "({{.Phase}})\n",
     false},
    {"Error waiting for deployment ({{.Id}}) in phase ({{.Phase}}) to reach phase ({{.Check}}), timeout of {{.Time}} "
     "reached\n",
     false},
    {"Error checking phase for deployment ({{.Id}}): {{.Err}}\n", false},
    {"Refreshed deployment after {{.Time}}: current phase = {{.Current}}, phase to wait for = {{.Phase}}\n", false},
    {"Reached expected phase ({{.Phase}}) for deployment ({{.Id}})\n", false},
    {"Error checking status for deployment ({{.Id}}): status must be one of ({{.ValuesAllowed}})\n", false},
    {"Error waiting for deployment ({{.Id}}) in status ({{.Status}}) to reach status ({{.Reach}}), timeout of "
     "{{.Time}} reached\n",
     false},
    {"Error checking status for deployment ({{.Id}}): {{.Err}}\n", false},
    {"Refreshed deployment after {{.Time}}: current status = {{.Status}}, status to wait for = {{.Value}}\n", false},
    {"Reached expected status ({{.Status}}) for deployment ({{.Id}})\n", false},
};

// Three headings appear twice each, which turns 139 ids into 142 records.
TEST(CatalogueShape, EnglishHasTheRepeatedHeadingsAndEveryOtherIdOnce) {
  const std::vector<Record>& records = english();
  EXPECT_EQ(records.size(), 142u);
  EXPECT_EQ(idsOf(records).size(), 139u);
  std::map<std::string, int> counts;
  for (const Record& record : records) ++counts[record.id()];
  std::set<std::string> repeated;
  for (const auto& [id, count] : counts) {
    if (count > 1) repeated.insert(id + " x" + std::to_string(count));
  }
  EXPECT_EQ(repeated, (std::set<std::string>{"start group x2", "successor group x2", "time remaining x2"}));
}

TEST(CatalogueShape, FrenchHas128DistinctIds) {
  EXPECT_EQ(french().size(), 128u);
  EXPECT_EQ(idsOf(french()).size(), 128u);
}

// Requiring two members first makes members[0] and members[1] safe to read. "modified", when
// present, must be third, and every French record has it.
TEST(CatalogueShape, MembersComeInOrderAndModifiedIsAlwaysFalse) {
  for (const auto* records : {&english(), &french()}) {
    for (const Record& record : *records) {
      ASSERT_GE(record.members.size(), 2u) << record.id();
      EXPECT_EQ(record.members[0], "id");
      EXPECT_EQ(record.members[1], "translation") << record.id();
      if (record.hasModified) {
        EXPECT_EQ(record.members[2], "modified") << record.id();
        EXPECT_FALSE(record.modified) << record.id();
      }
    }
  }
  for (const Record& record : french()) EXPECT_TRUE(record.hasModified) << record.id();
}

TEST(CatalogueShape, ThirteenEnglishEntriesLackModified) {
  std::vector<std::string> without;
  std::map<std::string, int> seen;
  for (const Record& record : english()) {
    // The per-id counter marks the second record of a repeated heading as "(again)". This shows
    // that only the second copies of the three repeated headings lack "modified".
    int occurrence = ++seen[record.id()];
    if (!record.hasModified) without.push_back(record.id() + (occurrence > 1 ? " (again)" : ""));
  }
  std::sort(without.begin(), without.end());
  // Thirteen entries: the banner, nine table headings (three of them second copies), and the four
  // endpoint and version labels.
  std::vector<std::string> expected = {kBanner,
                                       "label",
                                       "id",
                                       "status",
                                       "start group (again)",
                                       "successor group (again)",
                                       "phase",
                                       "time remaining (again)",
                                       "routes",
                                       "service endpoint:",
                                       "server version:",
                                       "UI endpoint:",
                                       "backends:"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(without, expected);
}

TEST(CatalogueShape, OnlyTheUsageEntryCarriesTheAlternativeTexts) {
  const std::string alternative =
      "A deployment ID or label is required to run this command. See the usage example for syntax. If you need to "
      "look up the deployment ID or label, you can run the cf quillmar-list --all command.\n\nUsage:\n\n{{.Usage}}\n";
  int carriers = 0;
  for (const Record& record : english()) {
    // Extra members are the ones after id, translation and, if present, modified.
    std::vector<std::string> extra(record.members.begin() + (record.hasModified ? 3 : 2), record.members.end());
    if (extra.empty()) continue;
    ++carriers;
    EXPECT_EQ(record.id(), kUsageId);
    EXPECT_EQ(extra, (std::vector<std::string>{"id_error", "translation_error"}));
    EXPECT_EQ(record.texts.at("id_error"), alternative);
    EXPECT_EQ(record.texts.at("translation_error"), alternative);
  }
  EXPECT_EQ(carriers, 1);
  // A French record has at most id, translation and modified.
  for (const Record& record : french()) EXPECT_LE(record.members.size(), 3u) << record.id();
}

TEST(CatalogueShape, EnglishTranslationsEqualTheirIdsExceptTwo) {
  std::map<std::string, std::string> differing;
  for (const Record& record : english()) {
    if (record.translation() != record.id()) differing[record.id()] = record.translation();
  }
  // The banner's English wording differs, and the algorithm error differs only by its missing
  // final newline.
  EXPECT_EQ(differing,
            (std::map<std::string, std::string>{
                {kBanner,
                 "{{.CommandMessage}} in organization {{.OrgName}} / space {{.SpaceName}} as user "
                 "{{.UserName}}..."},
                {kAlgorithmError, "Error checking algorithm value: algorithm must be one of ({{.AllowedValues}})"},
            }));
}

// 139 English ids, minus the 11 English-only ones and kBanner, plus kFrenchOnly, make the 128
// French ids.
TEST(CatalogueShape, FrenchIdsAreTheEnglishOnesButTheEnglishOnlyPlusOne) {
  std::set<std::string> expected = idsOf(english());
  for (const PassedId& passed : kPassedToT) {
    if (passed.englishOnly) expected.erase(passed.id);
  }
  expected.erase(kBanner);
  expected.insert(kFrenchOnly);
  EXPECT_EQ(idsOf(french()), expected);
}

TEST(CatalogueShape, TranslationsKeepThePlaceholdersAndLineBreaksOfTheirIds) {
  for (const auto* records : {&english(), &french()}) {
    for (const Record& record : *records) {
      const std::string& id = record.id();
      const std::string& text = record.translation();
      EXPECT_EQ(placeholdersOf(text), placeholdersOf(id)) << id;
      // Placeholders are still compared for this entry; only its line-break checks are skipped.
      if (id == kAlgorithmError) continue;  // the English entry drops the final newline
      EXPECT_EQ(text.starts_with('\n'), id.starts_with('\n')) << id;
      EXPECT_EQ(text.ends_with('\n'), id.ends_with('\n')) << id;
    }
  }
}

TEST(CatalogueTexts, FrenchWordingsOfTellingRows) {
  std::map<std::string, std::string> frenchOf;
  for (const Record& record : french()) frenchOf[record.id()] = record.translation();
  // Wordings are compared exactly, spacing and punctuation included.
  const std::map<std::string, std::string> rows = {
      {"Performing {{.Command}} command", "Exécution de la commande {{.Command}}"},
      {"\nCompleted command {{.Command}}", "\nCommande terminée {{.Command}}"},
      {"Missing value for argument -{{.Name}}: {{.Usage}}", "Valeur manquante pour l'argument -{{.Name}}:{{.Usage}}"},
      {"Error issuing {{.Command}} command, timeout of {{.Time}} reached\n",
       "Erreur lors de l'émission de la commande {{.Command}}, délai d'attente de {{.Time}} atteint\n"},
      {"Error parsing command line: {{.Err}}\n\nUsage:\n{{.Usage}}\n",
       "Erreur lors de l'analyse syntaxique de la ligne de commande : {{.Err}}\n\nSyntaxe :\n{{.Usage}}\n"},
      {"Showing status for deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
       "Affichage du statut de déploiement {{.DepIdOrLabel}} / espace {{.SpaceName}}..."},
      {"Error creating deployment deployment: {{.Status}}\n",
       "Erreur de création du déploiement de déploiement : {{.Status}}\n"},
      {"Invalid URL: {{.Url}}", "URL non valide : {{.Url}}"},
      {"start group", "groupe de démarrage"},
      {"successor group", "groupe du successeur"},
      {"time remaining", "temps restant"},
      {kFrenchOnly, "Création du déploiement de {{.GroupA}} à {{.GroupB}} dans l'espace {{.SpaceName}}..."},
  };
  // operator[] yields "" for an id French lacks, so a missing row fails as a mismatch rather than
  // throwing.
  for (const auto& [id, wording] : rows) EXPECT_EQ(frenchOf[id], wording) << id;
}

TEST(CatalogueTexts, HelpTextsContinueAfterThirtyNineBlanks) {
  // A help text is any id containing a newline followed by 39 blanks. Every newline in such an id
  // must be followed by exactly 39 blanks and then a non-blank.
  const std::string continuation = "\n" + std::string(39, ' ');
  int helpTexts = 0;
  for (const Record& record : english()) {
    const std::string& id = record.id();
    if (id.find(continuation) == std::string::npos) continue;
    ++helpTexts;
    for (std::size_t at = id.find('\n'); at != std::string::npos; at = id.find('\n', at + 1)) {
      EXPECT_EQ(id.compare(at, continuation.size(), continuation), 0) << id;
      EXPECT_NE(id[at + continuation.size()], ' ') << id;
    }
  }
  // Exactly three English ids have such continuations.
  EXPECT_EQ(helpTexts, 3);
}

class PassedIds : public ::testing::Test {
 protected:
  // Both catalogues are loaded into the registry from the embedded assets, and each load must
  // report no error.
  void SetUp() override {
    i18n::ResetRegistryForTesting();
    ASSERT_FALSE(loadFromAsset("en_US").has_value());
    ASSERT_FALSE(loadFromAsset("fr").has_value());
  }
  void TearDown() override { i18n::ResetRegistryForTesting(); }
};

TEST_F(PassedIds, AreInEnglishAndTranslateToThemselves) {
  // The list holds 58 ids, of which 11 are English-only.
  EXPECT_EQ(kPassedToT.size(), 58u);
  const std::set<std::string> englishIds = idsOf(english());
  TranslateFunc translate = i18n::TranslateFuncFor("en_US");
  for (const PassedId& passed : kPassedToT) {
    EXPECT_TRUE(englishIds.count(passed.id)) << passed.id;
    // No data: every placeholder reads "<no value>" in the id and in its translation alike.
    std::string expected = passed.id == kAlgorithmError ? passed.id.substr(0, passed.id.size() - 1) : passed.id;
    EXPECT_EQ(translate(passed.id, nullptr), myT(expected, {})) << passed.id;
  }
}

TEST_F(PassedIds, EnglishOnlyOnesStayEnglishUnderFrench) {
  const std::set<std::string> frenchIds = idsOf(french());
  TranslateFunc translate = i18n::TranslateFuncFor("fr");
  int englishOnly = 0;
  for (const PassedId& passed : kPassedToT) {
    EXPECT_EQ(frenchIds.count(passed.id), passed.englishOnly ? 0u : 1u) << passed.id;
    if (!passed.englishOnly) continue;
    ++englishOnly;
    EXPECT_EQ(translate(passed.id, nullptr), myT(passed.id, {})) << passed.id;
  }
  // The 11 are the eight headings flagged true and the three deployment and algorithm messages
  // flagged true.
  EXPECT_EQ(englishOnly, 11);
}

// Reads the string literal(s) right after a call "T(" in C++ source: adjacent literals
// join; a call whose first argument is not a literal gives nothing.
std::vector<std::string> literalIdsPassedToT(const std::string& source) {
  std::vector<std::string> ids;
  // Used to reject a "T(" that is only the tail of a longer identifier.
  auto isIdentifierChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t at = source.find("T("); at != std::string::npos; at = source.find("T(", at + 2)) {
    // Skips "T(" preceded by an identifier character, "." or ">", so myT(, obj.T( and ptr->T( are
    // not counted.
    if (at > 0 && (isIdentifierChar(source[at - 1]) || source[at - 1] == '.' || source[at - 1] == '>')) continue;
    std::size_t i = at + 2;
    std::string id;
    bool sawLiteral = false;
    while (true) {
      while (i < source.size() && std::isspace(static_cast<unsigned char>(source[i]))) ++i;
      // The loop stops at the first non-literal, so adjacent literals join the way C++ joins them.
      if (i >= source.size() || source[i] != '"') break;
      sawLiteral = true;
      for (++i; i < source.size() && source[i] != '"'; ++i) {
        if (source[i] != '\\') {
          id += source[i];
          continue;
        }
        char escaped = source[++i];
        id += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
      }
      // Steps past the closing quote before looking for another adjacent literal.
      ++i;
    }
    // sawLiteral keeps an empty literal T("") as an id, while T(name) yields nothing.
    if (sawLiteral) ids.push_back(id);
  }
  return ids;
}

TEST_F(PassedIds, EveryLiteralTheSourcesPassToTIsInEnglish) {
  const std::set<std::string> englishIds = idsOf(english());
  int calls = 0;
  // QUILLMAR_SOURCE_DIR names the source tree; every .cpp and .h file under its src directory is
  // scanned.
  for (const auto& file : std::filesystem::recursive_directory_iterator(std::string(QUILLMAR_SOURCE_DIR) + "/src")) {
    if (file.path().extension() != ".cpp" && file.path().extension() != ".h") continue;
    std::ifstream in(file.path());
    std::stringstream source;
    source << in.rdbuf();
    for (const std::string& id : literalIdsPassedToT(source.str())) {
      ++calls;
      EXPECT_TRUE(englishIds.count(id)) << file.path() << ": " << id;
    }
  }
  // Requiring at least one call keeps the test from passing when the scan finds nothing.
  EXPECT_GT(calls, 0);
}

}  // namespace
}  // namespace quillmar
