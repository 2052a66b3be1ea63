#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "http/trusted_roots.h"

namespace http {
namespace {

std::string pem(const std::string& body) {
  return "-----BEGIN CERTIFICATE-----\n" + body + "\n-----END CERTIFICATE-----\n";
}

class TrustedRootsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quillmar-roots-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << content;
    return path;
  }
  std::string dir_;
};

TEST_F(TrustedRootsTest, EnvironmentReplacesTheWellKnownLists) {
  struct Case {
    const char* certFile;
    const char* certDir;
    std::vector<std::string> files;
    std::vector<std::string> dirs;
  };
  const auto defaults = DefaultRootSources(nullptr, nullptr);
  EXPECT_EQ(defaults.files.front(), "/etc/ssl/certs/ca-certificates.crt");
  EXPECT_EQ(defaults.files.size(), 6u);
  EXPECT_EQ(defaults.directories, (std::vector<std::string>{"/etc/ssl/certs", "/etc/pki/tls/certs"}));
  const Case cases[] = {
      {"/x/ca.pem", nullptr, {"/x/ca.pem"}, defaults.directories},
      {"", "", defaults.files, defaults.directories},
      {nullptr, "/a:/b/c", defaults.files, {"/a", "/b/c"}},
      {"/x/ca.pem", "/only", {"/x/ca.pem"}, {"/only"}},
  };
  for (const Case& c : cases) {
    const auto got = DefaultRootSources(c.certFile, c.certDir);
    EXPECT_EQ(got.files, c.files);
    EXPECT_EQ(got.directories, c.dirs);
  }
}

TEST_F(TrustedRootsTest, ReadsTheFirstReadableFileAndEveryFileOfTheDirectories) {
  const std::string a = pem("QUFB"), b = pem("QkJC"), c = pem("Q0ND"), d = pem("RERE"), e = pem("RUVF");
  write("bundle.pem", "junk before\n" + a + "text between\n" + b);
  write("second.pem", c);  // not read: the first readable file wins
  write("certs/0a1b2c3d.0", b);  // a duplicate, under a hashed name
  write("certs/my-root.crt", d);
  write("certs/notes.txt", "no certificate here");
  write("more/e.pem", "-----BEGIN CERTIFICATE-----\nRU\nVF\n-----END CERTIFICATE-----\n" + e);
  const RootSources sources{{dir_ + "/missing.pem", dir_ + "/bundle.pem", dir_ + "/second.pem"},
                            {dir_ + "/certs", dir_ + "/nowhere", dir_ + "/more"}};
  // Each certificate once, whatever its line breaks.
  EXPECT_EQ(AssembleTrustedRoots(sources), a + b + d + e);
}

TEST_F(TrustedRootsTest, NothingFoundGivesNoRoots) {
  write("certs/readme", "nothing");
  EXPECT_EQ(AssembleTrustedRoots({{dir_ + "/missing.pem"}, {dir_ + "/certs"}}), "");
  EXPECT_EQ(AssembleTrustedRoots({{dir_ + "/certs"}, {}}), "");  // a directory is no bundle file
}

}  // namespace
}  // namespace http
