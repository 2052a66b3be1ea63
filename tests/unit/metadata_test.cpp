// The command-name helpers, the build number and the metadata record as the plug-in
// object hands them out (the texts themselves are checked end to end under the Go host).
#include <gtest/gtest.h>

#include "cmd/multi_cmd.h"
#include "host/terminal.h"

namespace quillmar {
namespace {

// As the cases show, getTrimmedCommand removes every occurrence of the prefix, not only a leading
// one, but in a single pass. So "quilquillmar-lmar-x" loses its inner prefix and the joined pieces
// form "quillmar-x", which stays. Matching is case-sensitive. buildFullCommand always prepends the
// prefix, even to an empty name.
TEST(CommandNames, TrimmingRemovesEveryPrefixAndBuildingAddsOne) {
  const std::pair<std::string, std::string> trimmed[] = {
      {"quillmar-show", "show"},
      {"show", "show"},
      {"quillmar-quillmar-list", "list"},
      {"xquillmar-list", "xlist"},
      {"list-quillmar-", "list-"},
      {"quilquillmar-lmar-x", "quillmar-x"},  // one pass: what the removal joins stays
      {"quillmar-Show", "Show"},
      {"Quillmar-show", "Quillmar-show"},
      {"", ""},
  };
  for (const auto& [full, key] : trimmed) EXPECT_EQ(getTrimmedCommand(full), key) << full;

  EXPECT_EQ(buildFullCommand("check-status"), "quillmar-check-status");
  EXPECT_EQ(buildFullCommand(""), "quillmar-");
}

// Only an optional sign followed by decimal digits, leading zeros allowed, within the signed
// 32-bit range is read. Blanks, hex, exponents, underscores, a bare sign, or one past either limit
// give 999998. The minimum is written as -2147483647 - 1 so the literal stays an int.
TEST(BuildNumber, SignedDecimalFittingThirtyTwoBitsElseTheFallback) {
  const std::pair<std::string, int> cases[] = {
      {"105", 105},
      {"+7", 7},
      {"-3", -3},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 999998},
      {"-2147483649", 999998},
      {"99999999999999999999999", 999998},
      {"", 999998},
      {"+", 999998},
      {"-", 999998},
      {" 7", 999998},
      {"7 ", 999998},
      {"1e3", 999998},
      {"0x10", 999998},
      {"1_000", 999998},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(getBuildNumberAsInt(text), want) << "\"" << text << "\"";
}

// The patch number comes from getBuildNumberAsInt() with no argument, so the test follows whatever
// build number is compiled in. Each command has an empty alias and lists the timeout option. The
// last check asks for the metadata again and expects an equal record.
TEST(Metadata, ElevenCommandsInTableOrderBuiltAfreshEachTime) {
  MultiCmd cmd;
  const plugin::PluginMetadata metadata = cmd.GetMetadata();
  EXPECT_EQ(metadata.Name, "quillmar");
  EXPECT_EQ(metadata.Version, (plugin::VersionType{0, 1, getBuildNumberAsInt()}));
  EXPECT_EQ(metadata.MinCliVersion, (plugin::VersionType{0, 0, 0}));
  std::vector<std::string> names;
  for (const plugin::Command& command : metadata.Commands) {
    names.push_back(command.Name);
    EXPECT_EQ(command.Alias, "") << command.Name;
    EXPECT_EQ(command.UsageDetails.Options.count("-timeout, -to TIME"), 1u) << command.Name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"quillmar-service-info", "quillmar-create", "quillmar-advance",
                                             "quillmar-rollback", "quillmar-pause", "quillmar-resume",
                                             "quillmar-list", "quillmar-show", "quillmar-delete",
                                             "quillmar-check-phase", "quillmar-check-status"}));
  EXPECT_EQ(cmd.GetMetadata(), metadata);
}

// Every dispatch key must have non-empty usage. Lookup takes only the trimmed key: a full name,
// another case, "help" or empty text gives an error naming the key and an empty value.
TEST(Metadata, UsageOfEveryDispatchedKeyAndAnErrorForOthers) {
  MultiCmd cmd;
  for (const auto& [key, method] : MultiCmd::dispatchTable()) {
    util::Result<std::string> usage = cmd.getUsageForTrimmedCommand(key);
    EXPECT_TRUE(usage.ok()) << key;
    EXPECT_FALSE(usage.value.empty()) << key;
  }
  EXPECT_EQ(cmd.getUsageForTrimmedCommand("show").value,
            "  cf quillmar-show [<label|id>]\n"
            "\n"
            "      label|id : Specify deployment label or id to be shown.\n"
            "                 If you need to look up the deployment ID or label,\n"
            "                 you can run the cf quillmar-list --all command.");

  for (const char* key : {"help", "quillmar-show", "Show", ""}) {
    util::Result<std::string> usage = cmd.getUsageForTrimmedCommand(key);
    EXPECT_EQ(usage.err, "Could not get usage for command (" + std::string(key) + ")") << key;
    EXPECT_EQ(usage.value, "") << key;
  }
}

// The colour methods read a shared terminal setting, so it is switched off again at the end for
// later tests. With colours off, each method returns its input unchanged.
TEST(ColourMethods, FollowTheTerminalSetting) {
  MultiCmd cmd;
  terminal::SetColorsEnabledForTesting(false);
  for (const std::string& coloured : {cmd.HeaderColor("x"), cmd.SuccessColor("x"), cmd.FailureColor("x"),
                                      cmd.EntityNameColor("x")}) {
    EXPECT_EQ(coloured, "x");
  }
  terminal::SetColorsEnabledForTesting(true);
  EXPECT_EQ(cmd.HeaderColor("Id:"), "\x1b[1;38mId:\x1b[0m");
  EXPECT_EQ(cmd.SuccessColor("OK"), "\x1b[1;32mOK\x1b[0m");
  EXPECT_EQ(cmd.FailureColor("FAILED"), "\x1b[1;31mFAILED\x1b[0m");
  EXPECT_EQ(cmd.EntityNameColor("dev"), "\x1b[1;36mdev\x1b[0m");
  terminal::SetColorsEnabledForTesting(false);
}

}  // namespace
}  // namespace quillmar
