/*
 * Tests how GetCFConfigJson finds config.json from CF_HOME, HOME or the system's record of the
 * user, how leniently it decodes the file, and how it nests the reasons of a failure into one
 * message. The fixture gives each test its own mkdtemp directory, points HOME at it and unsets
 * CF_HOME, so only files the test writes there are found. Tests write files with write() and then
 * change the environment between calls; each call looks again, so a later call sees the new
 * setting. TearDown puts both variables back and clears any home lookup override, so nothing
 * carries into the next test.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "host/host_config.h"

namespace util {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary directory and its own HOME and CF_HOME, restoring the
// environment and the home lookup afterwards.
class HostConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before anything is changed, so TearDown can restore the values the process started
    // with.
    savedHome_ = get("HOME");
    savedCfHome_ = get("CF_HOME");
    // mkdtemp needs the six trailing X's and overwrites them in place with the directory's real
    // name, which is why the buffer is passed by data() and then copied into dir_.
    std::string pattern = (fs::temp_directory_path() / "quillmar-config-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // With CF_HOME unset, the lookup goes to HOME, which now points into the temporary directory.
    unsetenv("CF_HOME");
    setenv("HOME", dir_.c_str(), 1);
  }

  void TearDown() override {
    restore("HOME", savedHome_);
    restore("CF_HOME", savedCfHome_);
    // A lookup set by one test would otherwise still answer in the next.
    SetUserHomeLookupForTesting(nullptr);
    fs::remove_all(dir_);
  }

  // Tells an unset variable from an empty one; restore() needs that, since unsetting and setting
  // to "" are different cases (see FindsTheFileFromTheEnvironment).
  static std::optional<std::string> get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  // Writes `contents` to `relative` below the temporary directory.
  void write(const std::string& relative, const std::string& contents) {
    const fs::path path = fs::path(dir_) / relative;
    // Creates parent directories such as .cf or cfhome/.cf, so any nested relative path can be
    // written.
    fs::create_directories(path.parent_path());
    // The default open mode truncates, so rewriting the same path leaves no bytes from an earlier,
    // longer file.
    std::ofstream(path, std::ios::binary) << contents;
  }

  std::string dir_;
  std::optional<std::string> savedHome_, savedCfHome_;
};

TEST_F(HostConfig, ReadsTheSpaceAndLocaleAmongTheHostsMembers) {
  // Members the decoder does not use, of any kind (objects, arrays, an empty string, null), are
  // skipped rather than refused.
  write(".cf/config.json", R"({
    "ConfigVersion": 3, "Target": "https://api.example.com", "AccessToken": "bearer x",
    "OrganizationFields": {"GUID": "org-guid", "Name": "org", "QuotaDefinition": {"memory_limit": 1024}},
    "SpaceFields": {"GUID": "space-guid", "Name": "dev", "AllowSSH": true},
    "Locale": "fr_FR", "PluginRepos": [{"Name": "x", "URL": "https://x"}], "ColorEnabled": "", "Trace": null
  })");
  Result<CFConfigJson> got = GetCFConfigJson();
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_EQ(got.value.Locale, "fr_FR");
  EXPECT_EQ(got.value.SpaceFields.Guid, "space-guid");
  EXPECT_EQ(got.value.SpaceFields.Name, "dev");
  EXPECT_EQ(got.value.OrganizationFields.Guid, "org-guid");
  EXPECT_EQ(got.value.AccessToken, "bearer x");
}

TEST_F(HostConfig, DecodesLeniently) {
  struct Case {
    const char* contents;
    const char* locale;
    const char* spaceName;
  };
  // Cases: null and whitespace around it decode to an empty result; keys match whatever their
  // case; of two keys for one field the later wins; null leaves a field empty; a repeated object
  // fills in the earlier one, so the Name "a" survives the second SpaceFields.
  const Case cases[] = {
      {"{}", "", ""},
      {"null", "", ""},
      {" \n null \n", "", ""},
      {R"({"locale":"de_DE"})", "de_DE", ""},
      {R"({"LOCALE":"de_DE","Locale":"fr_FR"})", "fr_FR", ""},
      {R"({"Locale":"de_DE","locale":"fr_FR"})", "fr_FR", ""},
      {R"({"Locale":null,"SpaceFields":null})", "", ""},
      {R"({"SpaceFields":{"Name":"a"},"SpaceFields":{"Guid":"g"}})", "", "a"},
      {R"({"spacefields":{"name":"b"}})", "", "b"},
  };
  for (const Case& c : cases) {
    write(".cf/config.json", c.contents);
    Result<CFConfigJson> got = GetCFConfigJson();
    ASSERT_FALSE(got.err) << c.contents << ": " << *got.err;
    EXPECT_EQ(got.value.Locale, c.locale) << c.contents;
    EXPECT_EQ(got.value.SpaceFields.Name, c.spaceName) << c.contents;
  }
}

TEST_F(HostConfig, RefusesWrongKindsAndMalformedFiles) {
  struct Case {
    const char* contents;
    const char* err;
  };
  // A wrong kind is reported with the kind found and the field's owner, and trailing data after
  // the value, an empty file and a cut-off file are all refused.
  const Case cases[] = {
      {R"({"Locale":5})", "Error getting cf config: json: cannot unmarshal number into field CFConfigJson.Locale of type string"},
      {R"({"SpaceFields":"x","Locale":"fr_FR"})",
       "Error getting cf config: json: cannot unmarshal string into field CFConfigJson.SpaceFields of type SpaceFields"},
      {R"({"SpaceFields":{"Guid":true}})",
       "Error getting cf config: json: cannot unmarshal bool into field SpaceFields.Guid of type string"},
      {R"({"Locale":"fr_FR")", "Error getting cf config: unexpected end of JSON input"},
      {R"({"Locale":"fr_FR"} {})", "Error getting cf config: invalid character '{' after top-level value"},
      {R"(["Locale"])", "Error getting cf config: json: cannot unmarshal array into value of type CFConfigJson"},
      {R"("fr_FR")", "Error getting cf config: json: cannot unmarshal string into value of type CFConfigJson"},
      {"", "Error getting cf config: unexpected end of JSON input"},
  };
  for (const Case& c : cases) {
    write(".cf/config.json", c.contents);
    Result<CFConfigJson> got = GetCFConfigJson();
    ASSERT_TRUE(got.err) << c.contents;
    EXPECT_EQ(*got.err, c.err);
  }
}

TEST_F(HostConfig, FindsTheFileFromTheEnvironment) {
  write("cfhome/.cf/config.json", R"({"Locale":"from-cf-home"})");
  // Where files were put before the host's own place was read: ignored beside it.
  write("cfhome/config.json", R"({"Locale":"stale"})");
  write("legacy/config.json", R"({"Locale":"from-legacy"})");
  write(".cf/config.json", R"({"Locale":"from-home"})");
  write("other/.cf/config.json", R"({"Locale":"from-other-home"})");
  struct Case {
    std::optional<std::string> cfHome;
    std::string home;
    const char* locale;
  };
  // Extra slashes, "." and ".." in CF_HOME or HOME and a trailing slash all lead to the same file.
  // An empty CF_HOME counts as unset, so HOME is used.
  const Case cases[] = {
      {dir_ + "/cfhome", dir_, "from-cf-home"},
      {dir_ + "/cfhome/", dir_, "from-cf-home"},
      {dir_ + "//cfhome/./", dir_ + "/other", "from-cf-home"},
      {dir_ + "/other/../cfhome", dir_, "from-cf-home"},
      {dir_ + "/legacy", dir_, "from-legacy"},
      {dir_ + "/legacy/", dir_ + "/other", "from-legacy"},
      {std::string(), dir_, "from-home"},
      {std::nullopt, dir_ + "/other/", "from-other-home"},
      {std::nullopt, dir_ + "/other/sub/..", "from-other-home"},
  };
  for (const Case& c : cases) {
    // nullopt unsets CF_HOME; an empty string sets it to "".
    restore("CF_HOME", c.cfHome);
    setenv("HOME", c.home.c_str(), 1);
    Result<CFConfigJson> got = GetCFConfigJson();
    ASSERT_FALSE(got.err) << c.cfHome.value_or("(unset)") << " " << c.home << ": " << *got.err;
    EXPECT_EQ(got.value.Locale, c.locale) << c.cfHome.value_or("(unset)") << " " << c.home;
  }
}

TEST_F(HostConfig, FallsBackToTheOperatingSystemsHomeDirectory) {
  write("oshome/.cf/config.json", R"({"Locale":"from-os"})");
  // An empty HOME counts as no HOME, so the lookup set below is asked instead.
  setenv("HOME", "", 1);
  const std::string osHome = dir_ + "/oshome";
  SetUserHomeLookupForTesting([osHome] { return Result<std::string>{osHome, std::nullopt}; });
  Result<CFConfigJson> got = GetCFConfigJson();
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_EQ(got.value.Locale, "from-os");
}

TEST_F(HostConfig, AsksTheSystemForTheCurrentUsersHome) {
  unsetenv("HOME");
  // With HOME unset and no override, the account's real home directory is used, as getpwuid
  // reports it.
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  // Normalized because the error message carries the normalized path.
  const std::string expected = (fs::path(user->pw_dir) / ".cf" / "config.json").lexically_normal().string();
  Result<CFConfigJson> got = GetCFConfigJson();
  // On a machine where the account already has this file, only the lookup runs and nothing is
  // checked.
  if (!fs::exists(expected)) {
    ASSERT_TRUE(got.err);
    EXPECT_EQ(*got.err, "Error getting cf config: Error trying to access cf config.json file: open " + expected +
                            ": no such file or directory");
  }
}

TEST_F(HostConfig, NestsTheReasonsOfAFailure) {
  // A missing file, under CF_HOME (named at the host's place) and under HOME.
  setenv("CF_HOME", (dir_ + "/nowhere/").c_str(), 1);
  Result<CFConfigJson> got = GetCFConfigJson();
  ASSERT_TRUE(got.err);
  EXPECT_EQ(*got.err, "Error getting cf config: Error trying to access cf config.json file: open " + dir_ +
                          "/nowhere/.cf/config.json: no such file or directory");

  // The host's place holds something unreadable: no fall back to an older file.
  fs::create_directories(dir_ + "/nowhere/.cf/config.json");
  // A readable config.json directly below CF_HOME, so the error proves no fall back happens once
  // the .cf path exists.
  write("nowhere/config.json", "{}");
  got = GetCFConfigJson();
  ASSERT_TRUE(got.err);
  EXPECT_EQ(*got.err, "Error getting cf config: Error trying to access cf config.json file: read " + dir_ +
                          "/nowhere/.cf/config.json: is a directory");

  unsetenv("CF_HOME");
  got = GetCFConfigJson();
  ASSERT_TRUE(got.err);
  EXPECT_EQ(*got.err, "Error getting cf config: Error trying to access cf config.json file: open " + dir_ +
                          "/.cf/config.json: no such file or directory");

  // A directory where the file should be.
  fs::create_directories(dir_ + "/.cf/config.json");
  got = GetCFConfigJson();
  ASSERT_TRUE(got.err);
  EXPECT_EQ(*got.err, "Error getting cf config: Error trying to access cf config.json file: read " + dir_ +
                          "/.cf/config.json: is a directory");

  // No home directory at all: an error even when CF_HOME names a readable file.
  write("cfhome/config.json", "{}");
  setenv("CF_HOME", (dir_ + "/cfhome").c_str(), 1);
  setenv("HOME", "", 1);
  // The failing home lookup is fatal even though CF_HOME alone would lead to cfhome/config.json.
  SetUserHomeLookupForTesting([] { return Result<std::string>::failure("user: unknown userid 4242"); });
  got = GetCFConfigJson();
  ASSERT_TRUE(got.err);
  EXPECT_EQ(*got.err,
            "Error getting cf config: Error trying to access cf config.json file: Error trying to get home directory: "
            "user: unknown userid 4242");
}

// Only a regular file is read, and only up to a bound: a pipe without a writer must not
// hang the command, a device must not exhaust its memory.
TEST_F(HostConfig, RefusesWhatIsNotABoundedRegularFile) {
  // The bound is 16u << 20 = 16,777,216 bytes.
  const std::string path = dir_ + "/.cf/config.json";
  const std::string prefix = "Error getting cf config: Error trying to access cf config.json file: ";
  fs::create_directories(dir_ + "/.cf");
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string err;
  };
  // The fifo and the link to /dev/zero are refused at "open", before any read that could block or
  // never end; the link is followed to see that its target is a device.
  const Case cases[] = {
      {"fifo", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "open " + path + ": not a regular file"},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); }, "open " + path + ": not a regular file"},
      {"too large",
       [&] {
         write(".cf/config.json", "{}");
         // One byte over the bound; the padding is zero bytes, which is not JSON, so the size
         // error shows the size is checked before any parsing.
         fs::resize_file(path, (16u << 20) + 1);
       },
       "read " + path + ": larger than 16 MiB"},
      {"dangling link", [&] { fs::create_symlink(dir_ + "/gone.json", path); },
       "open " + path + ": no such file or directory"},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left, so each make() starts with nothing at the path.
    fs::remove(path);
    c.make();
    Result<CFConfigJson> got = GetCFConfigJson();
    ASSERT_TRUE(got.err) << c.what;
    EXPECT_EQ(*got.err, prefix + c.err) << c.what;
  }

  // A link to a regular file is followed, and a file of exactly the bound is read.
  fs::remove(path);
  write("real.json", R"({"Locale":"linked"})");
  fs::create_symlink(dir_ + "/real.json", path);
  Result<CFConfigJson> got = GetCFConfigJson();
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_EQ(got.value.Locale, "linked");
  fs::remove(path);
  std::string padded = R"({"Locale":"full"})";
  // Spaces pad the JSON to exactly 16 MiB; trailing whitespace after the value is accepted.
  padded.resize(16u << 20, ' ');
  write(".cf/config.json", padded);
  got = GetCFConfigJson();
  ASSERT_FALSE(got.err) << *got.err;
  EXPECT_EQ(got.value.Locale, "full");
}

}  // namespace
}  // namespace util
