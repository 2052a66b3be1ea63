/*
 * Tests a command-line flag set. Each case builds a fresh FlagSet named "show" and lets
 * defineFlags bind long and short names to the same fields of a Vars. It then parses a list of
 * words and checks the bound variables, the leftover words from Args, the error text and what was
 * printed. The fixture redirects standard output and error into its out and err strings in its
 * constructor and undoes this in its destructor. That lets each test compare printed text exactly
 * with kListing, the expected defaults listing. ParseBool is checked on its own at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flags/flag_set.h"
#include "util/output.h"

namespace flags {
namespace {

using util::Minute;
using util::Second;

// The variables of a flag set like a command's.
struct Vars {
  std::string label;
  // Starts true, so the first test proves that defining the flag writes its default false over it.
  bool quiet = true;
  // Starts at zero for the same reason: the definition must store 55 * Second here.
  util::Duration timeout = 0;
  std::string endpoint;
};

// A text flag and a boolean with shorthands, a duration flag with a shorthand, and a
// text flag with an awkward default.
void defineFlags(FlagSet& set, Vars& v) {
  set.StringVar(&v.label, "label", "", "the label");
  // Both names write v.label, so whichever comes last on the command line decides; the same holds
  // for q and quiet, and for to and timeout.
  set.StringVar(&v.label, "l", "", "the label (shorthand)");
  set.BoolVar(&v.quiet, "quiet", false, "be quiet");
  set.BoolVar(&v.quiet, "q", false, "be quiet (shorthand)");
  set.DurationVar(&v.timeout, "timeout", 55 * Second, "time-out");
  set.DurationVar(&v.timeout, "to", 55 * Second, "time-out (shorthand)");
  // The default holds a double quote, which the listing must show escaped inside the quoted
  // default.
  set.StringVar(&v.endpoint, "service-endpoint", "https://x.example.com/a\"b", "endpoint");
}

class FlagSetTest : public ::testing::Test {
 protected:
  FlagSetTest() : set("show") {
    defineFlags(set, vars);
    // From here until the destructor passes nulls, anything written to standard output or error
    // lands in out and err.
    util::CaptureStandardStreamsForTesting(&out, &err);
  }
  ~FlagSetTest() override { util::CaptureStandardStreamsForTesting(nullptr, nullptr); }

  // Names are listed in byte order, so l precedes label and timeout precedes to. Text defaults are
  // quoted with inner quotes escaped; booleans and durations are bare, with 55 * Second shown as
  // 55s.
  static constexpr const char* kListing =
      "  -l=\"\": the label (shorthand)\n"
      "  -label=\"\": the label\n"
      "  -q=false: be quiet (shorthand)\n"
      "  -quiet=false: be quiet\n"
      "  -service-endpoint=\"https://x.example.com/a\\\"b\": endpoint\n"
      "  -timeout=55s: time-out\n"
      "  -to=55s: time-out (shorthand)\n";

  FlagSet set;
  Vars vars;
  std::string out;
  std::string err;
};

// The defaults are written into the variables when the flags are defined, before any parse.
TEST_F(FlagSetTest, DefinitionSetsTheDefaultsAndTheListingIsInByteOrder) {
  EXPECT_EQ(vars.label, "");
  EXPECT_FALSE(vars.quiet);
  EXPECT_EQ(vars.timeout, 55 * Second);
  EXPECT_EQ(set.DefaultsListing(), kListing);

  std::vector<std::string> names;
  // VisitAll walks the flags in the same byte order as the listing.
  set.VisitAll([&](const FlagInfo& info) { names.push_back(info.name); });
  EXPECT_EQ(names, (std::vector<std::string>{"l", "label", "q", "quiet", "service-endpoint", "timeout", "to"}));
}

TEST_F(FlagSetTest, AcceptedWordsSetTheSharedVariablesAndLeaveTheRest) {
  struct Case {
    std::vector<std::string> words;
    std::string label;
    bool quiet;
    util::Duration timeout;
    std::vector<std::string> rest;
  };
  // Parsing stops at the first word that is not a flag, at an empty word or a lone dash, or after
  // a double dash, which is itself dropped. Args returns the words after that point. Two leading
  // dashes act like one. A text or duration flag without = takes the next word as its value even
  // when it starts with a dash, so -to -5s gives a negative duration.
  const Case cases[] = {
      {{}, "", false, 55 * Second, {}},
      {{"-label=x"}, "x", false, 55 * Second, {}},
      {{"--label=x"}, "x", false, 55 * Second, {}},
      {{"-label", "x"}, "x", false, 55 * Second, {}},
      {{"-l", "-quiet"}, "-quiet", false, 55 * Second, {}},  // the next word is the value, whatever it is
      {{"-l", ""}, "", false, 55 * Second, {}},
      {{"-label=a=b"}, "a=b", false, 55 * Second, {}},
      {{"-label=x", "-l=y"}, "y", false, 55 * Second, {}},  // last value wins across long and short
      {{"-l=y", "-label", "z"}, "z", false, 55 * Second, {}},
      {{"-q"}, "", true, 55 * Second, {}},
      {{"-q", "false"}, "", true, 55 * Second, {"false"}},  // a boolean never takes the next word
      {{"-q=false"}, "", false, 55 * Second, {}},
      {{"-quiet=T", "-q=0"}, "", false, 55 * Second, {}},
      {{"--timeout=2m"}, "", false, 2 * Minute, {}},
      {{"-to", "2m"}, "", false, 2 * Minute, {}},
      {{"-to", "-5s"}, "", false, -5 * Second, {}},
      {{"--"}, "", false, 55 * Second, {}},
      {{"--", "-q"}, "", false, 55 * Second, {"-q"}},
      {{"-q", "--", "x", "-l=y"}, "", true, 55 * Second, {"x", "-l=y"}},
      {{"-", "-q"}, "", false, 55 * Second, {"-", "-q"}},
      {{"", "-q"}, "", false, 55 * Second, {"", "-q"}},
      {{"word", "-q"}, "", false, 55 * Second, {"word", "-q"}},
      {{"-q", "word", "-l=x"}, "", true, 55 * Second, {"word", "-l=x"}},
  };
  for (const Case& c : cases) {
    // A new set and new variables for every case, because a parse leaves its values behind and
    // they would leak into the next case.
    FlagSet fresh("show");
    Vars v;
    defineFlags(fresh, v);
    util::Error e = fresh.Parse(c.words);
    std::string joined;
    // Brackets make empty words visible in a failing case's message.
    for (const auto& w : c.words) joined += "[" + w + "]";
    EXPECT_FALSE(e) << joined << ": " << e.value_or("");
    EXPECT_EQ(v.label, c.label) << joined;
    EXPECT_EQ(v.quiet, c.quiet) << joined;
    EXPECT_EQ(v.timeout, c.timeout) << joined;
    EXPECT_EQ(fresh.Args(), c.rest) << joined;
  }
  // A successful parse writes nothing to either stream.
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

TEST_F(FlagSetTest, ParseErrorsWriteTheMessageUsageLineAndListing) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  // Flags match case-sensitively and by exact name. Messages quote the flag with one dash and
  // without its value, so --nope=1 is reported as -nope. A text or duration flag at the end of the
  // words fails for lack of an argument.
  const Case cases[] = {
      {{"-x"}, "flag provided but not defined: -x"},
      {{"--nope=1"}, "flag provided but not defined: -nope"},
      {{"-LABEL"}, "flag provided but not defined: -LABEL"},
      {{"-q", "-x"}, "flag provided but not defined: -x"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"-label"}, "flag needs an argument: -label"},
      {{"--to"}, "flag needs an argument: -to"},
      {{"-q=yes"}, "invalid boolean value \"yes\" for -q: strconv.ParseBool: parsing \"yes\": invalid syntax"},
      {{"-quiet="}, "invalid boolean value \"\" for -quiet: strconv.ParseBool: parsing \"\": invalid syntax"},
      {{"-q=\t"}, "invalid boolean value \"\\t\" for -q: strconv.ParseBool: parsing \"\\t\": invalid syntax"},
      {{"-timeout=abc"}, "invalid value \"abc\" for flag -timeout: time: invalid duration abc"},
      {{"-timeout=90"}, "invalid value \"90\" for flag -timeout: time: missing unit in duration 90"},
      {{"-to", "1x"}, "invalid value \"1x\" for flag -to: time: unknown unit x in duration 1x"},
      {{"-to="}, "invalid value \"\" for flag -to: time: invalid duration "},
      // The user's words are shown in their visible form.
      {{"-x\x1b]0;t\a"}, "flag provided but not defined: -x\\x1b]0;t\\a"},
      {{"-=\x1b[2J"}, "bad flag syntax: -=\\x1b[2J"},
      {{"-to=\x1b[2J"}, "invalid value \"\\x1b[2J\" for flag -to: time: invalid duration \\x1b[2J"},
  };
  for (const Case& c : cases) {
    // Cleared per case, so err holds only what this parse wrote.
    err.clear();
    FlagSet fresh("show");
    Vars v;
    defineFlags(fresh, v);
    util::Error e = fresh.Parse(c.words);
    ASSERT_TRUE(e) << c.words.front();
    EXPECT_EQ(*e, c.error);
    // On failure the message, the usage line naming the set, and the full listing all go to
    // standard error.
    EXPECT_EQ(err, c.error + "\nUsage of show:\n" + kListing);
  }
  EXPECT_EQ(out, "");
}

TEST_F(FlagSetTest, ALongCommandLineIsReadToItsLastWord) {
  // Flags of every kind in turn, tens of thousands of times; the last of each decides.
  constexpr int kRounds = 30000;
  std::vector<std::string> words;
  // Each round is four words, 120000 in all; odd rounds use -q and even rounds use -quiet=false.
  for (int i = 0; i < kRounds; ++i) {
    words.push_back("-l");
    words.push_back("label-" + std::to_string(i));
    words.push_back(i % 2 == 0 ? "-quiet=false" : "-q");
    words.push_back("--to=" + std::to_string(i) + "s");
  }
  // The last round is 29999, so the final --to sets 29999 seconds and the label ends as
  // label-29999. Because that round is odd, quiet ends true.
  const util::Duration lastTimeout = (kRounds - 1) * Second;

  struct Case {
    const char* name;
    std::vector<std::string> tail;  // the words after the flags
    util::Duration timeout;
    util::Error error;
    std::vector<std::string> rest;
  };
  // After an undefined flag the parse stops and the words after it remain as Args. A flag missing
  // its value at the very end leaves nothing over. Either way, values set before the bad word stay
  // in place.
  const Case cases[] = {
      {"ends with the flags", {}, lastTimeout, std::nullopt, {}},
      {"a value as the next word", {"-timeout", "3s"}, 3 * Second, std::nullopt, {}},
      {"the flags end at \"--\"", {"--", "-l", "x"}, lastTimeout, std::nullopt, {"-l", "x"}},
      {"the flags end at a word", {"word", "-l=x"}, lastTimeout, std::nullopt, {"word", "-l=x"}},
      {"a flag not defined", {"-nope", "word"}, lastTimeout, "flag provided but not defined: -nope", {"word"}},
      {"a last flag without its value", {"-label"}, lastTimeout, "flag needs an argument: -label", {}},
  };
  for (const Case& c : cases) {
    err.clear();
    FlagSet fresh("show");
    Vars v;
    defineFlags(fresh, v);
    std::vector<std::string> all = words;
    all.insert(all.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(fresh.Parse(all), c.error) << c.name;
    EXPECT_EQ(v.label, "label-" + std::to_string(kRounds - 1)) << c.name;
    EXPECT_TRUE(v.quiet) << c.name;
    EXPECT_EQ(v.timeout, c.timeout) << c.name;
    EXPECT_EQ(fresh.Args(), c.rest) << c.name;
    // One message, written once, for the one word at fault.
    EXPECT_EQ(err, c.error ? *c.error + "\nUsage of show:\n" + kListing : "") << c.name;
  }
}

TEST_F(FlagSetTest, HelpWordsWriteOnlyTheUsageAndFail) {
  // Help is recognized with one or two dashes, and even with a value; the word after it is never
  // parsed.
  for (const char* word : {"-h", "-help", "--h", "--help", "-help=1"}) {
    err.clear();
    FlagSet fresh("show");
    Vars v;
    defineFlags(fresh, v);
    util::Error e = fresh.Parse({word, "ignored"});
    ASSERT_TRUE(e) << word;
    EXPECT_EQ(*e, "flag: help requested");
    // Only the usage line and the listing are written, with no message line before them.
    EXPECT_EQ(err, std::string("Usage of show:\n") + kListing) << word;
  }
}

TEST_F(FlagSetTest, OutputCanBeSwitchedToStandardOutput) {
  // Switches the fixture's set so that both the plain listing and error output go to out.
  set.SetOutputToStdout(true);
  // PrintDefaults writes the listing alone, without the usage line.
  set.PrintDefaults();
  EXPECT_EQ(out, kListing);
  EXPECT_TRUE(set.Parse({"-x"}));
  EXPECT_EQ(out, std::string(kListing) + "flag provided but not defined: -x\nUsage of show:\n" + kListing);
  EXPECT_EQ(err, "");
}

TEST_F(FlagSetTest, ValueTextsFollowTheSharedVariableWhileDefaultsStayFixed) {
  // -1 becomes the label's value, because a text flag consumes the next word.
  ASSERT_FALSE(set.Parse({"-l", "-1", "-q", "-to=1h30m"}));
  std::optional<FlagInfo> l = set.Lookup("l");
  std::optional<FlagInfo> labelInfo = set.Lookup("label");
  std::optional<FlagInfo> q = set.Lookup("quiet");
  std::optional<FlagInfo> to = set.Lookup("timeout");
  ASSERT_TRUE(l && labelInfo && q && to);
  // l and label share one variable, so both report the same value text.
  EXPECT_EQ(l->valueText, "-1");
  EXPECT_EQ(labelInfo->valueText, "-1");
  EXPECT_EQ(labelInfo->defaultText, "");
  EXPECT_EQ(labelInfo->kind, Kind::Text);
  EXPECT_EQ(q->valueText, "true");
  EXPECT_EQ(q->defaultText, "false");
  // The value text is the duration's normalized form, so 1h30m reads back as 1h30m0s.
  EXPECT_EQ(to->valueText, "1h30m0s");
  EXPECT_EQ(to->defaultText, "55s");
  // Parsing changes the value texts but not the listing, which prints the default texts.
  EXPECT_EQ(set.DefaultsListing(), kListing);
  EXPECT_FALSE(set.Lookup("wait"));
}

TEST_F(FlagSetTest, AReplacedDefaultTextIsListedWhileTheValueStays) {
  // Only the shown default changes; the bound variable keeps its real default.
  set.SetDefaultText("service-endpoint", "https://shown.example.com");
  // An unknown name is ignored rather than creating a flag, as the Lookup below confirms.
  set.SetDefaultText("no-such-flag", "ignored");
  EXPECT_EQ(vars.endpoint, "https://x.example.com/a\"b");
  EXPECT_EQ(set.Lookup("service-endpoint")->valueText, "https://x.example.com/a\"b");
  EXPECT_EQ(set.Lookup("service-endpoint")->defaultText, "https://shown.example.com");
  EXPECT_NE(set.DefaultsListing().find("  -service-endpoint=\"https://shown.example.com\": endpoint\n"),
            std::string::npos);
  EXPECT_FALSE(set.Lookup("no-such-flag"));
  EXPECT_TRUE(set.Parse({"-x"}));
  // The usage printed on error uses the replaced text, so the real default never reaches standard
  // error.
  EXPECT_EQ(err.find("x.example.com"), std::string::npos) << err;
}

// Exactly six spellings each of true and false are accepted. Mixed case such as tRUE, surrounding
// spaces and any other word all give no value.
TEST(ParseBool, AcceptsExactlyTheTwelveWords) {
  for (const char* word : {"1", "t", "T", "TRUE", "true", "True"}) EXPECT_EQ(ParseBool(word), true) << word;
  for (const char* word : {"0", "f", "F", "FALSE", "false", "False"}) EXPECT_EQ(ParseBool(word), false) << word;
  for (const char* word : {"", "yes", "tRUE", "1 ", "2", "on"}) EXPECT_EQ(ParseBool(word), std::nullopt) << word;
}

}  // namespace
}  // namespace flags
