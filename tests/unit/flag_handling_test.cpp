/*
 * Tests MultiCmd::parseFlagset, the common flag handling a command runs before its own work, and
 * the helpers chooseTraceDestination, GetDefaultDebugValue and newDuration. The fixture gives each
 * test a temporary CF_HOME holding a config file, unsets the variables that would steer the
 * result, and turns process exits into a thrown ExitCalled. run() calls the parser on a worker
 * thread while the test thread drains the time-out channel. Each Outcome therefore records every
 * time-out handed over, the returned words or error, any exit status and both captured streams.
 * Returned errors still hand over the 55s default. A missing endpoint, print-defaults and missing
 * required values end the process without a hand-over.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "build_info.h"
#include "cmd/flag_handling.h"
#include "cmd/multi_cmd.h"
#include "cmd/startup_hooks.h"
#include "host/terminal.h"
#include "host/trace.h"
#include "i18n/translate.h"
#include "scoped_env.h"
#include "host/host_config.h"
#include "util/output.h"
#include "util/process.h"

namespace quillmar {
namespace {

using util::Minute;
using util::Second;

// The status passed to the exit handler, thrown so that a test catches it instead of the process
// ending.
struct ExitCalled {
  int status;
};
// Installed with SetExitHandlerForTesting. Throwing unwinds the worker out of parseFlagset, and
// run() then stores the status in exitStatus.
void throwExit(int status) { throw ExitCalled{status}; }

using EnvironmentGuard = testing_support::ScopedEnv;

// A unique folder under the temporary directory, removed with its contents when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmar-flags-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The flags some commands define before the common flag handling runs.
void defineCreateFlags(flags::FlagSet& set, std::map<std::string, std::string>& texts, bool& manual, bool& quiet) {
  // The long name and its shorthand are bound to the same map entry, so whichever comes last on
  // the command line sets the value. The shorthand's help gets " (shorthand)" appended, which is
  // how it appears in listings and in missing-value messages.
  auto text = [&](const char* name, const char* shorthand, const char* value, const std::string& help) {
    set.StringVar(&texts[name], name, value, help);
    set.StringVar(&texts[name], shorthand, value, help + " (shorthand)");
  };
  text("label", "l", "", "label help");
  text("description", "d", "", "description help");
  set.BoolVar(&manual, "manual", false, "manual help");
  set.BoolVar(&manual, "m", false, "manual help (shorthand)");
  set.BoolVar(&quiet, "quiet", false, "quiet help");
  set.BoolVar(&quiet, "q", false, "quiet help (shorthand)");
  // These defaults are non-empty. RequiredValuesAreReportedPerNameInByteOrder shows that emptying
  // one, or setting it to "-1", counts as a missing value.
  text("rampup", "u", "300s", "rampup help");
  text("test", "t", "900s", "test help");
  text("rampdown", "w", "300s", "rampdown help");
  text("algorithm", "a", "rb", "algorithm help");
}

// The "wait" flag takes over the time-out. With its 1m default,
// AWaitFlagDecidesTheTimeOutAndIsTraced expects 70s, which is the wait plus 10s.
void defineCheckPhaseFlags(flags::FlagSet& set, std::map<std::string, std::string>& texts, bool& quiet) {
  set.StringVar(&texts["phase"], "phase", "rampup", "phase help");
  set.StringVar(&texts["phase"], "p", "rampup", "phase help (shorthand)");
  set.StringVar(&texts["wait"], "wait", "1m", "wait help");
  set.StringVar(&texts["wait"], "w", "1m", "wait help (shorthand)");
  set.BoolVar(&quiet, "quiet", false, "quiet help");
  set.BoolVar(&quiet, "q", false, "quiet help (shorthand)");
}

// exitStatus stays empty when parseFlagset returned normally. result then holds either the
// positional words or the error text.
struct Outcome {
  std::vector<util::Duration> handedOver;  // every time-out the dispatcher would receive
  std::optional<int> exitStatus;
  util::Result<std::vector<std::string>> result;
  std::string out;
  std::string err;
};

using DefineFlags = std::function<void(flags::FlagSet&)>;

class ParseFlagsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unsets the variables for locale, endpoint, trace and colour. HOME is unset too and CF_HOME
    // names home_, so the config is read only from home_/.cf/config.json.
    for (const char* name : {"LANG", "CF_QUILLMAR_ENDPOINT", "CF_TRACE", "CF_COLOR", "HOME"}) env_.set(name, std::nullopt);
    env_.set("CF_HOME", home_.path().string());
    // The empty locale falls back to en_US. The space name "dev" is what the banner shows.
    writeConfig(R"({"Locale":"","SpaceFields":{"Guid":"space-guid","Name":"dev"}})");
    util::SetExitHandlerForTesting(&throwExit);
    // Trace state is global, so it is reset here to keep one test's destination out of the next.
    trace::ResetForTesting();
    c_.ui = &ui_;
    // The expected service endpoint comes from this value: derivedEndpoint swaps its "api" label
    // for kServiceHostLabel.
    c_.apiEndpoint = "https://api.sys.example.com";
    c_.orgName = "org";
    c_.userName = "user";
  }
  void TearDown() override {
    util::SetExitHandlerForTesting(nullptr);
    trace::ResetForTesting();
    // Restores English, because a run with a French LANG changes the global translation function.
    SetTranslateFunc(i18n::TranslateFuncFor("en_US"));
  }

  void writeConfig(const std::string& json) {
    std::filesystem::create_directories(home_.path() / ".cf");
    std::ofstream(home_.path() / ".cf" / "config.json") << json;
  }

  // Runs the flag handling of a command with a fresh flag set on a worker, as the
  // dispatcher does, receiving every time-out on this thread; process ends become
  // `exitStatus`.
  Outcome run(const std::string& key, int positional, std::vector<std::string> words, bool tokenNeeded = true,
              const DefineFlags& define = {}) {
    // A fresh set for each run, named by key. The name appears as "Usage of show:" in the parser's
    // standard-error output.
    set_ = std::make_unique<flags::FlagSet>(key);
    texts_.clear();
    if (define) define(*set_);
    Outcome outcome;
    c_.args = std::move(words);
    // A fresh channel, so values handed over in an earlier run are never counted again.
    c_.timeoutChannel = std::make_shared<util::Channel<util::Duration>>();
    FlagSetDescriptor descriptor{key, positional, set_.get()};
    std::atomic<bool> done{false};
    // Capturing starts before the worker does, so everything the worker writes lands in the
    // outcome.
    util::CaptureStandardStreamsForTesting(&outcome.out, &outcome.err);
    std::thread worker([&] {
      try {
        outcome.result = c_.parseFlagset(descriptor, tokenNeeded);
      } catch (const ExitCalled& e) {
        outcome.exitStatus = e.status;
      }
      done = true;
    });
    // The loop polls in 5ms steps and stops only when a poll comes back empty after done is set. A
    // time-out sent just before done is therefore still collected. The 60s cap bounds the polling.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp) {
      auto received = c_.timeoutChannel->receiveUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
      if (received) {
        outcome.handedOver.push_back(*received);
      } else if (done) {
        break;
      }
    }
    // The worker writes into outcome, so it is joined before the capture ends and the outcome is
    // returned.
    worker.join();
    util::CaptureStandardStreamsForTesting(nullptr, nullptr);
    return outcome;
  }

  DefineFlags createFlags() {
    return [this](flags::FlagSet& set) { defineCreateFlags(set, texts_, manual_, quiet_); };
  }
  DefineFlags checkPhaseFlags() {
    return [this](flags::FlagSet& set) { defineCheckPhaseFlags(set, texts_, quiet_); };
  }

  // The usage text that parse errors embed after "Usage:".
  std::string usage(const std::string& key) { return c_.getUsageForTrimmedCommand(key).value; }

  static std::string derivedEndpoint() {
    return "https://" + std::string(buildinfo::kServiceHostLabel) + ".sys.example.com";
  }

  // The flags parseFlagset adds to every set, listed sorted by name as the flag set writes them,
  // with the time-out defaulting to 55s. The verbose default follows
  // Startup().debugFlagDefault_cf, so the expected text matches whatever start-up computed.
  static std::string commonListing(const std::string& endpoint) {
    const std::string verboseDefault = Startup().debugFlagDefault_cf ? "true" : "false";
    const std::string verboseHelp =
        "show REST communication with service as it is performed. Defaults to value of CF_TRACE environment variable.";
    const std::string timeoutHelp =
        "The amount of time before command times out.  Can be specified using 's', 'm', or 'h'.";
    const std::string pdHelp = "print the default flag values and exit without executing the command";
    return "  -pd=false: " + pdHelp + " (shorthand)\n" +  //
           "  -print-defaults=false: " + pdHelp + "\n" +   //
           "  -service-endpoint=\"" + endpoint +
           "\": override $CF_QUILLMAR_ENDPOINT with scheme://hostname:port of the quillmar service\n" +
           "  -timeout=55s: " + timeoutHelp + "\n" +                          //
           "  -to=55s: " + timeoutHelp + " (shorthand)\n" +                    //
           "  -v=" + verboseDefault + ": " + verboseHelp + " (shorthand)\n" +  //
           "  -verbose=" + verboseDefault + ": " + verboseHelp + "\n";
  }

  EnvironmentGuard env_;
  TempDir home_;
  terminal::UI ui_;
  MultiCmd c_;
  // Kept after run so a test can look up which flags were defined.
  std::unique_ptr<flags::FlagSet> set_;
  // The define lambdas bind flags to these members, which live as long as the fixture and so
  // outlive every set.
  std::map<std::string, std::string> texts_;
  bool manual_ = false;
  bool quiet_ = false;
};

const char* const kShowBanner = "Performing quillmar-show command in org org / space dev as user...\n";

TEST_F(ParseFlagsetTest, AcceptedCommandLinesHandOverTheTimeOutAndReturnThePositionalWords) {
  struct Case {
    std::vector<std::string> words;
    util::Duration timeout;
    std::vector<std::string> positional;
  };
  // Each accepted line hands over exactly one time-out, and 55s when none is given. The first
  // `positional` words after the command name are taken before flags are read, so "-v" there is a
  // word. When -timeout and -to both appear, the later one wins (1m then 3s gives 3s). A trailing
  // "--" is dropped.
  const Case cases[] = {
      {{"quillmar-show", "lbl"}, 55 * Second, {"lbl"}},
      {{"quillmar-show", "-v"}, 55 * Second, {"-v"}},  // a positional word is never a flag
      {{"quillmar-show", "lbl", "--timeout=2m"}, 2 * Minute, {"lbl"}},
      {{"quillmar-show", "lbl", "-to", "2m"}, 2 * Minute, {"lbl"}},
      {{"quillmar-show", "lbl", "-to=-5s"}, -5 * Second, {"lbl"}},  // handed over as typed
      {{"quillmar-show", "lbl", "-to=0s"}, 0, {"lbl"}},
      {{"quillmar-show", "lbl", "-timeout=1m", "-to=3s"}, 3 * Second, {"lbl"}},
      {{"quillmar-show", "lbl", "--"}, 55 * Second, {"lbl"}},
  };
  for (const Case& test : cases) {
    const std::string shown = test.words.back();
    Outcome got = run("show", 1, test.words);
    EXPECT_FALSE(got.exitStatus) << shown;
    ASSERT_FALSE(got.result.err) << shown << ": " << *got.result.err;
    EXPECT_EQ(got.result.value, test.positional) << shown;
    EXPECT_EQ(got.handedOver, std::vector<util::Duration>{test.timeout}) << shown;
    EXPECT_EQ(c_.timeout, test.timeout) << shown;
    EXPECT_EQ(got.out, kShowBanner) << shown;
    EXPECT_EQ(got.err, "") << shown;
    // A successful run also loads the space from the config, sets the locale, and derives the
    // endpoint.
    EXPECT_EQ(*c_.spaceGuid, "space-guid");
    EXPECT_EQ(*c_.spaceName, "dev");
    EXPECT_EQ(c_.locale, "en_US");
    EXPECT_EQ(*c_.serviceEndpoint, derivedEndpoint());
  }
}

TEST_F(ParseFlagsetTest, CreateTakesTwoWordsAndItsOwnFlags) {
  // "-old" and "new" are the two positional words. "-l" takes "-x" as its value, and "-u=1h"
  // replaces the 300s default.
  Outcome got = run("create", 2, {"quillmar-create", "-old", "new", "-l", "-x", "-m", "-u=1h"}, true, createFlags());
  ASSERT_FALSE(got.result.err) << *got.result.err;
  EXPECT_EQ(got.result.value, (std::vector<std::string>{"-old", "new"}));
  EXPECT_EQ(texts_["label"], "-x");
  EXPECT_TRUE(manual_);
  EXPECT_EQ(texts_["rampup"], "1h");
  EXPECT_EQ(got.out, "Performing quillmar-create command in org org / space dev as user...\n");
}

TEST_F(ParseFlagsetTest, ReturnedErrorsLeaveTheDefaultTimeOutToTheDispatcher) {
  const std::string showUsage = usage("show");
  const std::string createUsage = usage("create");
  ASSERT_FALSE(showUsage.empty());
  struct Case {
    std::string key;
    int positional;
    std::vector<std::string> words;
    std::string error;
    std::string err;  // what the parser wrote on standard error
  };
  const std::string listing = commonListing(derivedEndpoint());
  // A wrong count puts a blank line after "Usage:" and writes nothing to standard error. Flag-set
  // errors have no blank line after "Usage:" and also print the parser's message and the full
  // listing on standard error. "-pd extra" shows that surplus words are refused before
  // print-defaults acts. "help" has no usage, so its error carries none.
  const Case cases[] = {
      {"show", 1, {"quillmar-show"}, "Error parsing command line, expected 1 arguments.\n\nUsage:\n\n" + showUsage + "\n", ""},
      {"show", 1, {}, "Error parsing command line, expected 1 arguments.\n\nUsage:\n\n" + showUsage + "\n", ""},
      {"create", 2, {"quillmar-create", "a"},
       "Error parsing command line, expected 2 arguments.\n\nUsage:\n\n" + createUsage + "\n", ""},
      {"show", 1, {"quillmar-show", "lbl", "extra"},
       "Error parsing command line, positional argument(s) unexpected.\n\nUsage:\n" + showUsage + "\n", ""},
      {"show", 1, {"quillmar-show", "lbl", "--", "-v"},
       "Error parsing command line, positional argument(s) unexpected.\n\nUsage:\n" + showUsage + "\n", ""},
      {"show", 1, {"quillmar-show", "lbl", "-pd", "extra"},
       "Error parsing command line, positional argument(s) unexpected.\n\nUsage:\n" + showUsage + "\n", ""},
      {"show", 1, {"quillmar-show", "lbl", "-timeout=abc"},
       "Error parsing command line: invalid value \"abc\" for flag -timeout: time: invalid duration abc\n\nUsage:\n" +
           showUsage + "\n",
       "invalid value \"abc\" for flag -timeout: time: invalid duration abc\nUsage of show:\n" + listing},
      {"show", 1, {"quillmar-show", "lbl", "-timeout=90"},
       "Error parsing command line: invalid value \"90\" for flag -timeout: time: missing unit in duration 90\n\n"
       "Usage:\n" + showUsage + "\n",
       "invalid value \"90\" for flag -timeout: time: missing unit in duration 90\nUsage of show:\n" + listing},
      {"show", 1, {"quillmar-show", "lbl", "-nope"},
       "Error parsing command line: flag provided but not defined: -nope\n\nUsage:\n" + showUsage + "\n",
       "flag provided but not defined: -nope\nUsage of show:\n" + listing},
      {"show", 1, {"quillmar-show", "lbl", "--help"},
       "Error parsing command line: flag: help requested\n\nUsage:\n" + showUsage + "\n", "Usage of show:\n" + listing},
      {"help", 0, {"quillmar-help"},
       "Error parsing command line, could not get usage for command help:  Could not get usage for command (help)\n",
       ""},
  };
  for (const Case& test : cases) {
    Outcome got = run(test.key, test.positional, test.words);
    const std::string shown = test.words.empty() ? "<none>" : test.words.back();
    EXPECT_FALSE(got.exitStatus) << shown;
    ASSERT_TRUE(got.result.err) << shown;
    EXPECT_EQ(*got.result.err, test.error) << shown;
    EXPECT_TRUE(got.result.value.empty()) << shown;
    // Even on a returned error the default 55s is handed over.
    EXPECT_EQ(got.handedOver, std::vector<util::Duration>{55 * Second}) << shown;
    EXPECT_EQ(got.out, "") << shown;  // no banner, no trace
    EXPECT_EQ(got.err, test.err) << shown;
  }
}

// With the config file gone, its read error is returned unchanged and before anything else, ahead
// of print-defaults, with the default still handed over.
TEST_F(ParseFlagsetTest, AnUnreadableConfigurationComesFirst) {
  std::filesystem::remove(home_.path() / ".cf" / "config.json");
  const util::Result<util::CFConfigJson> direct = util::GetCFConfigJson();
  ASSERT_TRUE(direct.err);
  Outcome got = run("show", 1, {"quillmar-show", "-pd"}, true, [](flags::FlagSet& set) {
    // Static, so the bound string outlives the lambda that defines the flag.
    static std::string unused;
    set.StringVar(&unused, "own", "", "");
  });
  ASSERT_TRUE(got.result.err);
  EXPECT_EQ(*got.result.err, *direct.err);
  EXPECT_EQ(got.handedOver, std::vector<util::Duration>{55 * Second});
  EXPECT_EQ(got.out, "");
  // Nothing else has happened: no common flag is defined yet.
  EXPECT_TRUE(set_->Lookup("own"));
  EXPECT_FALSE(set_->Lookup("verbose"));
}

TEST_F(ParseFlagsetTest, NoServiceEndpointEndsTheProcessWithoutAHandOver) {
  struct Case {
    std::optional<std::string> variable;
    std::string apiEndpoint;
    std::string out;
  };
  // Endpoint failures are printed on standard output and exit with status 1, with no hand-over.
  // The cases are: no variable and no API endpoint; a variable with a non-http scheme, refused
  // even though apiEndpoint is set; and a variable that fails URL parsing.
  const Case cases[] = {
      {std::nullopt, "", "Error getting service endpoint: You must log in to Cirrowen.\n"},
      {"ftp://svc", "https://api.x.com", "Error getting service endpoint: Invalid URL: ftp://svc\n"},
      {":svc", "", "Error getting service endpoint: parse :svc: missing protocol scheme\n"},
  };
  for (const Case& test : cases) {
    env_.set("CF_QUILLMAR_ENDPOINT", test.variable);
    c_.apiEndpoint = test.apiEndpoint;
    Outcome got = run("show", 1, {"quillmar-show", "-pd"});
    EXPECT_EQ(got.exitStatus, 1) << test.out;
    EXPECT_TRUE(got.handedOver.empty()) << test.out;
    EXPECT_EQ(got.out, test.out);
  }
}

TEST_F(ParseFlagsetTest, PrintDefaultsListsEveryFlagOnStandardOutputAndEndsWithZero) {
  // An empty space is no obstacle here: print-defaults exits before the space is checked.
  writeConfig(R"({"SpaceFields":{}})");  // neither a space nor required values matter
  env_.set("CF_QUILLMAR_ENDPOINT", "https://svc.example.com:8443/x\"y");
  Outcome got = run("show", 1, {"quillmar-show", "lbl", "-pd", "-service-endpoint="});
  EXPECT_EQ(got.exitStatus, 0);
  EXPECT_TRUE(got.handedOver.empty());
  // The listed endpoint default comes from the variable, with its quote escaped. The
  // "-service-endpoint=" typed on the line does not change it.
  EXPECT_EQ(got.out, commonListing("https://svc.example.com:8443/x\\\"y"));
  EXPECT_EQ(got.err, "");

  got = run("check-phase", 1, {"quillmar-check-phase", "lbl", "--print-defaults=true"}, true, checkPhaseFlags());
  EXPECT_EQ(got.exitStatus, 0);
  // The command's own flags sort among the common ones.
  const std::string common = commonListing("https://svc.example.com:8443/x\\\"y");
  // Splice points: the check-phase flags sort by byte order among the common ones. "-p" goes
  // before "-pd", "-phase" between "-pd" and "-print-defaults", "-q"/"-quiet" before
  // "-service-endpoint", and "-w"/"-wait" after "-verbose".
  const std::size_t serviceLine = common.find("  -service-endpoint=");
  const std::size_t vLine = common.find("  -v=");
  EXPECT_EQ(got.out, "  -p=\"rampup\": phase help (shorthand)\n" + common.substr(0, common.find("  -print-defaults")) +
                         "  -phase=\"rampup\": phase help\n" + common.substr(common.find("  -print-defaults"),
                                                                        serviceLine - common.find("  -print-defaults")) +
                         "  -q=false: quiet help (shorthand)\n  -quiet=false: quiet help\n" +
                         common.substr(serviceLine, vLine - serviceLine) + common.substr(vLine) +
                         "  -w=\"1m\": wait help (shorthand)\n  -wait=\"1m\": wait help\n");
}

TEST_F(ParseFlagsetTest, RequiredValuesAreReportedPerNameInByteOrder) {
  struct Case {
    std::vector<std::string> words;
    std::string out;
  };
  // An empty text or "-1" counts as missing. All missing names go to standard output sorted by
  // byte order, then the process exits with 1, and the endpoint flag is checked the same way.
  const Case cases[] = {
      {{"quillmar-create", "a", "b", "-test", "-1"},
       "Missing value for argument -t: test help (shorthand)\nMissing value for argument -test: test help\n"},
      {{"quillmar-create", "a", "b", "-w="}, "Missing value for argument -rampdown: rampdown help\n"},
      {{"quillmar-create", "a", "b", "-a", "", "-u=-1"},
       "Missing value for argument -a: algorithm help (shorthand)\n"
       "Missing value for argument -algorithm: algorithm help\n"
       "Missing value for argument -rampup: rampup help\n"
       "Missing value for argument -u: rampup help (shorthand)\n"},
      {{"quillmar-create", "a", "b", "-service-endpoint="},
       "Missing value for argument -service-endpoint: override $CF_QUILLMAR_ENDPOINT with scheme://hostname:port of "
       "the quillmar service\n"},
  };
  for (const Case& test : cases) {
    Outcome got = run("create", 2, test.words, true, createFlags());
    EXPECT_EQ(got.exitStatus, 1) << test.words.back();
    EXPECT_TRUE(got.handedOver.empty());
    EXPECT_EQ(got.out, test.out);
  }
  // Exempt names may stay empty, and a duration of -1ns is not the text "-1".
  Outcome got = run("create", 2, {"quillmar-create", "a", "b", "-l=", "-d", "-1", "-to=-1ns"}, true, createFlags());
  EXPECT_FALSE(got.exitStatus);
  EXPECT_FALSE(got.result.err);
  EXPECT_EQ(got.handedOver, std::vector<util::Duration>{-1});
}

TEST_F(ParseFlagsetTest, ASpaceIsNeededUnlessTheCommandSaysOtherwise) {
  // The show command needs both the space guid and the name. Missing either one returns the log-in
  // error with the default handed over.
  for (const char* config : {R"({})", R"({"SpaceFields":{"Guid":"g"}})", R"({"SpaceFields":{"Name":"n"}})"}) {
    writeConfig(config);
    Outcome got = run("show", 1, {"quillmar-show", "lbl"});
    ASSERT_TRUE(got.result.err) << config;
    EXPECT_EQ(*got.result.err, "You must log in to Cirrowen.");
    EXPECT_EQ(got.handedOver, std::vector<util::Duration>{55 * Second});
    EXPECT_EQ(got.out, "");
  }

  writeConfig(R"({"Locale":"fr_FR","SpaceFields":{"Guid":"g","Name":"n"}})");
  // With tokenNeeded false the space is not loaded and the locale stays empty, even though the
  // config names fr_FR.
  Outcome got = run("service-info", 0, {"quillmar-service-info"}, false);
  ASSERT_FALSE(got.result.err) << *got.result.err;
  EXPECT_TRUE(got.result.value.empty());
  EXPECT_EQ(*c_.spaceGuid, "");
  EXPECT_EQ(*c_.spaceName, "");
  EXPECT_EQ(c_.locale, "");
  EXPECT_EQ(got.handedOver, std::vector<util::Duration>{55 * Second});
}

TEST_F(ParseFlagsetTest, AWaitFlagDecidesTheTimeOutAndIsTraced) {
  env_.set("CF_TRACE", "true");  // the trace goes to standard output
  struct Case {
    std::vector<std::string> flags;
    util::Duration timeout;
    std::string trace;
  };
  // A wait replaces -to with the wait plus 10s (1m gives 70s, 0 gives 10s, -20s gives -10s). The
  // sum saturates at the largest duration rather than overflowing. An empty wait leaves the usual
  // time-out and prints no trace line.
  const Case cases[] = {
      {{}, 70 * Second, "setting timeout = 1m10s, with wait = 1m0s\n\n\n"},
      {{"-to", "5m"}, 70 * Second, "setting timeout = 1m10s, with wait = 1m0s\n\n\n"},
      {{"-w", "0"}, 10 * Second, "setting timeout = 10s, with wait = 0\n\n\n"},
      {{"-wait=-20s"}, -10 * Second, "setting timeout = -10s, with wait = -20s\n\n\n"},
      {{"-w="}, 55 * Second, ""},
      {{"-w=", "-to=3s"}, 3 * Second, ""},
      {{"-w", "2562047h47m16s"}, 9223372036854775807LL, "setting timeout = 2562047h47m16.854775807s, with wait = 2562047h47m16s\n\n\n"},
  };
  for (const Case& test : cases) {
    std::vector<std::string> words{"quillmar-check-phase", "lbl"};
    words.insert(words.end(), test.flags.begin(), test.flags.end());
    Outcome got = run("check-phase", 1, words, true, checkPhaseFlags());
    const std::string shown = words.back();
    ASSERT_FALSE(got.result.err) << shown << ": " << *got.result.err;
    EXPECT_EQ(got.handedOver, std::vector<util::Duration>{test.timeout}) << shown;
    EXPECT_EQ(got.out, test.trace + "Performing quillmar-check-phase command in org org / space dev as user...\n")
        << shown;
  }

  // An unreadable wait is returned as an error, and the default 55s is still handed over.
  Outcome got = run("check-phase", 1, {"quillmar-check-phase", "lbl", "-w", "abc"}, true, checkPhaseFlags());
  ASSERT_TRUE(got.result.err);
  EXPECT_EQ(*got.result.err,
            "Error trying to parse command line, could not parse wait 'abc' as a duration (eg. 1s, 2m, 1.5h, 1h30m, "
            "etc..): time: invalid duration abc\n");
  EXPECT_EQ(got.handedOver, std::vector<util::Duration>{55 * Second});
  EXPECT_EQ(got.out, "");
}

TEST_F(ParseFlagsetTest, QuietModeSilencesTheLocaleWarningAndTheBanner) {
  // "de" is not supported, so en_US is used and a warning is printed before the banner.
  env_.set("LANG", "de");
  Outcome got = run("check-phase", 1, {"quillmar-check-phase", "lbl"}, true, checkPhaseFlags());
  ASSERT_FALSE(got.result.err);
  EXPECT_EQ(got.out,
            "Using en_US because the configured locale is not supported: de\n"
            "Performing quillmar-check-phase command in org org / space dev as user...\n");

  // All three spellings set the boolean, and quiet removes both the warning and the banner.
  for (const char* quiet : {"-q", "-quiet=true", "--q=1"}) {
    got = run("check-phase", 1, {"quillmar-check-phase", "lbl", quiet}, true, checkPhaseFlags());
    ASSERT_FALSE(got.result.err);
    EXPECT_EQ(got.out, "") << quiet;
  }

  // A boolean flag takes no separate value, so "false" becomes a surplus positional word.
  got = run("check-phase", 1, {"quillmar-check-phase", "lbl", "-q", "false"}, true, checkPhaseFlags());
  ASSERT_TRUE(got.result.err);
  EXPECT_NE(got.result.err->find("positional argument(s) unexpected"), std::string::npos);
}

TEST_F(ParseFlagsetTest, TheChosenLocaleTranslatesTheCommandMessageOnly) {
  // "fr_FR.UTF-8" selects the locale "fr". Only the "Performing ... command" part is translated;
  // the org and space part stays in English.
  env_.set("LANG", "fr_FR.UTF-8");
  Outcome got = run("show", 1, {"quillmar-show", "lbl"});
  ASSERT_FALSE(got.result.err);
  EXPECT_EQ(c_.locale, "fr");
  const std::string message = T("Performing {{.Command}} command", {{"Command", "quillmar-show"}});
  EXPECT_NE(message, "Performing quillmar-show command");
  EXPECT_EQ(got.out, message + " in org org / space dev as user...\n");

  got = run("show", 1, {"quillmar-show"});
  ASSERT_TRUE(got.result.err);
  EXPECT_EQ(*got.result.err, T("Error parsing command line, expected {{.Args}} arguments.\n\nUsage:\n\n{{.Usage}}\n",
                               {{"Args", "1"}, {"Usage", usage("show")}}));
  // The error text must also be translated, so it must not begin with the English wording.
  EXPECT_NE(got.result.err->rfind("Error parsing command line, expected", 0), 0u);
}

TEST_F(ParseFlagsetTest, TheServiceEndpointFlagIsUsedUnchecked) {
  // Unlike the variable, the flag's value is stored without any URL check.
  Outcome got = run("show", 1, {"quillmar-show", "lbl", "-service-endpoint", "ftp://anything%zz"});
  ASSERT_FALSE(got.result.err);
  EXPECT_EQ(*c_.serviceEndpoint, "ftp://anything%zz");
}

TEST_F(ParseFlagsetTest, TheVerboseFlagNoticeAppearsOnlyOnceTheFlagsParsed) {
  // The value that differs from the verbose default is the one that triggers the deprecation
  // notice.
  const bool changed = !Startup().debugFlagDefault_cf;
  const std::string flag = std::string("-v=") + (changed ? "true" : "false");
  const std::string notice = "-v/--verbose flag is deprecated; use CF_TRACE environment variable\n";

  // An undefined flag stops parsing before the notice is printed. A surplus word fails later,
  // after the notice is out.
  Outcome got = run("show", 1, {"quillmar-show", "lbl", flag, "-nope"});
  ASSERT_TRUE(got.result.err);
  EXPECT_EQ(got.out, "");

  got = run("show", 1, {"quillmar-show", "lbl", flag, "surplus"});
  ASSERT_TRUE(got.result.err);
  EXPECT_EQ(got.out, notice);
}

// Trace destinations, with the verbose default as start-up would compute it from CF_TRACE.
class TraceDestinationTest : public ::testing::Test {
 protected:
  // Unset at the start. Each case sets CF_TRACE again before calling choose.
  void SetUp() override { env_.set("CF_TRACE", std::nullopt); }
  void TearDown() override { trace::ResetForTesting(); }

  // Returns what standard output showed, including a probe entry written to the trace.
  std::string choose(bool verbose) {
    std::string out;
    std::string err;
    util::CaptureStandardStreamsForTesting(&out, &err);
    MultiCmd c;
    c.ui = &ui_;
    // The default is recomputed from CF_TRACE as it stands now, as start-up would compute it.
    chooseTraceDestination(c, verbose, GetDefaultDebugValueForTest());
    // The probe shows where trace output now goes: standard output, a file, or nowhere.
    trace::Printf("probe");
    util::CaptureStandardStreamsForTesting(nullptr, nullptr);
    return out;
  }
  static bool GetDefaultDebugValueForTest();

  EnvironmentGuard env_;
  TempDir dir_;
  terminal::UI ui_;
};

bool TraceDestinationTest::GetDefaultDebugValueForTest() { return GetDefaultDebugValue("CF_TRACE"); }

const char* const kNotice = "-v/--verbose flag is deprecated; use CF_TRACE environment variable\n";

TEST_F(TraceDestinationTest, FollowsCfTraceUnlessTheFlagDiffersFromItsDefault) {
  struct Case {
    std::optional<std::string> cfTrace;
    bool verbose;
    std::string out;
  };
  // The notice appears whenever the flag differs from the CF_TRACE default. The trace reaches
  // standard output only when the flag is true. With CF_TRACE true and the flag false, only the
  // notice is printed. "T" counts as true.
  const Case cases[] = {
      {std::nullopt, false, ""},
      {std::nullopt, true, std::string(kNotice) + "probe\n"},
      {"false", false, ""},
      {"false", true, std::string(kNotice) + "probe\n"},
      {"true", true, "probe\n"},
      {"true", false, kNotice},
      {"T", false, kNotice},
  };
  for (const Case& test : cases) {
    env_.set("CF_TRACE", test.cfTrace);
    EXPECT_EQ(choose(test.verbose), test.out) << test.cfTrace.value_or("<unset>") << " " << test.verbose;
  }
}

TEST_F(TraceDestinationTest, AFilePathTakesTheTraceUnlessTheFlagIsSet) {
  // A path is not a boolean word, so the default is false. A false flag then sends the trace to
  // the file, creating the missing "sub" folder.
  const std::filesystem::path file = dir_.path() / "sub" / "trace.log";
  env_.set("CF_TRACE", file.string());
  EXPECT_EQ(choose(false), "");
  trace::ResetForTesting();
  std::ifstream in(file);
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(contents, "probe\n");

  std::filesystem::remove(file);
  // A set flag sends the trace to standard output, and the file is not created.
  EXPECT_EQ(choose(true), std::string(kNotice) + "probe\n");
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(GetDefaultDebugValue, ReadsTheVariableAsABooleanWord) {
  EnvironmentGuard env;
  struct Case {
    std::optional<std::string> value;
    bool want;
  };
  // Accepted as true: "true", "TRUE", "1" and "t". "yes", a leading space or a path read as false.
  const Case cases[] = {
      {std::nullopt, false}, {"", false},     {"true", true},  {"TRUE", true},
      {"1", true},           {"t", true},     {"false", false}, {"/tmp/trace.log", false},
      {"yes", false},        {" true", false},
  };
  for (const Case& test : cases) {
    env.set("QUILLMAR_TEST_TRACE", test.value);
    EXPECT_EQ(GetDefaultDebugValue("QUILLMAR_TEST_TRACE"), test.want) << test.value.value_or("<unset>");
  }
}

TEST(NewDuration, ReadsADurationOrEndsTheProcess) {
  EXPECT_EQ(newDuration("55s"), 55 * Second);
  util::SetExitHandlerForTesting(&throwExit);
  std::string out;
  std::string err;
  util::CaptureStandardStreamsForTesting(&out, &err);
  std::optional<int> status;
  try {
    // "55" has no unit. newDuration prints its message on standard output, with no newline, and
    // exits with status 1.
    newDuration("55");
  } catch (const ExitCalled& e) {
    status = e.status;
  }
  util::CaptureStandardStreamsForTesting(nullptr, nullptr);
  util::SetExitHandlerForTesting(nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "Error creating new Duration from string (55)");
}

}  // namespace
}  // namespace quillmar
