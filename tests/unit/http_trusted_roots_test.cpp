#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http/trusted_roots.h"
#include "scoped_env.h"

namespace http {
namespace {

std::string pem(const std::string& body) {
  return "-----BEGIN CERTIFICATE-----\n" + body + "\n-----END CERTIFICATE-----\n";
}

// The DER of every root, in the order kept.
std::vector<std::string> ders(const TrustedRoots& roots) {
  std::vector<std::string> all;
  for (std::size_t i = 0; i < roots.size(); ++i) all.emplace_back(roots.der(i));
  return all;
}

using Ders = std::vector<std::string>;

class TrustedRootsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmar-roots-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << content;
    return path;
  }
  // A file of `size` bytes that takes no disk (all but `start` is a hole).
  std::string sparse(const std::string& name, std::uintmax_t size, const std::string& start = "") {
    const std::string path = write(name, start);
    std::filesystem::resize_file(path, size);
    return path;
  }
  std::string dir_;
};

constexpr std::uintmax_t kMiB = 1u << 20;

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
  std::filesystem::create_symlink(dir_ + "/certs/my-root.crt", dir_ + "/certs/5e6f7a8b.0");  // read once
  write("certs/notes.txt", "no certificate here");
  write("more/e.pem", "-----BEGIN CERTIFICATE-----\nRU\nVF\n-----END CERTIFICATE-----\n" + e);
  const RootSources sources{{dir_ + "/missing.pem", dir_ + "/bundle.pem", dir_ + "/second.pem"},
                            {dir_ + "/certs", dir_ + "/nowhere", dir_ + "/more"}};
  // Each certificate once, whatever its line breaks.
  const util::Result<TrustedRoots> roots = AssembleTrustedRoots(sources);
  ASSERT_FALSE(roots.err) << *roots.err;
  EXPECT_EQ(ders(roots.value), (Ders{"AAA", "BBB", "DDD", "EEE"}));
}

// A block that is no base64 cannot be a certificate: it is passed over, and the others
// of its file are kept.
TEST_F(TrustedRootsTest, PassesOverABlockThatDoesNotDecode) {
  write("bundle.pem", pem("QUFB") + pem("QkJ!") + pem("Proc-Type: 4,ENCRYPTED\nQkJC") + pem("Q0ND"));
  const util::Result<TrustedRoots> roots = AssembleTrustedRoots({{dir_ + "/bundle.pem"}, {}});
  ASSERT_FALSE(roots.err) << *roots.err;
  EXPECT_EQ(ders(roots.value), (Ders{"AAA", "CCC"}));
}

// What is missing, no regular file or cannot be opened is passed over, as it always
// was: the next bundle file is tried, and a pipe without a writer does not hang the call.
TEST_F(TrustedRootsTest, PassesOverWhatIsMissingOrNoRegularFileOrCannotBeOpened) {
  const std::string a = pem("QUFB"), b = pem("QkJC");
  write("certs/readme", "nothing");
  ASSERT_EQ(mkfifo((dir_ + "/pipe.pem").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir_ + "/certs/pipe.0").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir_ + "/gone.pem", dir_ + "/certs/dangling.0");
  std::filesystem::create_symlink("/dev/zero", dir_ + "/zero.pem");
  // Cannot be opened even by root, as a file without permissions could by another user.
  std::filesystem::create_symlink(dir_ + "/loop.pem", dir_ + "/loop.pem");
  std::filesystem::create_symlink(dir_ + "/certs/loop.0", dir_ + "/certs/loop.0");
  std::filesystem::create_symlink(dir_ + "/loop", dir_ + "/loop");
  const std::string bundle = write("bundle.pem", a);
  write("only/b.pem", b);
  struct Case {
    const char* what;
    RootSources sources;
    Ders roots;
  };
  const Case cases[] = {
      {"nothing anywhere", {{dir_ + "/missing.pem"}, {dir_ + "/certs"}}, {}},
      {"a directory is no bundle file", {{dir_ + "/certs", bundle}, {}}, {"AAA"}},
      {"a pipe is no bundle file", {{dir_ + "/pipe.pem", bundle}, {}}, {"AAA"}},
      {"a device is no bundle file", {{dir_ + "/zero.pem", bundle}, {}}, {"AAA"}},
      {"a bundle that cannot be opened", {{dir_ + "/loop.pem", bundle}, {}}, {"AAA"}},
      {"a file is no directory", {{}, {bundle, dir_ + "/nowhere", dir_ + "/only", ""}}, {"BBB"}},
      {"a directory that cannot be opened", {{bundle}, {dir_ + "/loop", dir_ + "/only"}}, {"AAA", "BBB"}},
  };
  for (const Case& c : cases) {
    const util::Result<TrustedRoots> roots = AssembleTrustedRoots(c.sources);
    ASSERT_FALSE(roots.err) << c.what << ": " << *roots.err;
    EXPECT_EQ(ders(roots.value), c.roots) << c.what;
  }
}

// Anything else that cannot be read whole, within the bounds, fails with one line that
// names it: it is never taken for a store without certificates.
TEST_F(TrustedRootsTest, FailsNamingASourceThatCannotBeReadWithinTheBounds) {
  const std::string a = pem("QUFB");
  const std::string bundle = write("bundle.pem", a);
  const std::string huge = sparse("huge.pem", 3 * 1024 * kMiB, a);
  const std::string escape = sparse("one/esc\x1b[2Jape.pem", 16 * kMiB + 1);
  const std::string shown = dir_ + "/one/esc\\x1b[2Jape.pem";
  // Two files within the bound of one, beyond it together.
  sparse("big/1.pem", 9 * kMiB, a);
  sparse("big/2.pem", 9 * kMiB);
  // A few hundred names, listed often enough to pass the bound on names.
  for (int i = 0; i < 300; ++i) write("many/" + std::to_string(i) + ".0", "");
  struct Case {
    const char* what;
    RootSources sources;
    std::string err;
  };
  const Case cases[] = {
      {"a file that fails to read", {{"/proc/self/mem", bundle}, {}}, "read /proc/self/mem: input/output error"},
      {"a bundle past the bound", {{huge, bundle}, {}}, "read " + huge + ": larger than 16 MiB"},
      {"its name shown visibly", {{escape}, {}}, "read " + shown + ": larger than 16 MiB"},
      {"a directory file past the bound", {{bundle}, {dir_ + "/one"}}, "read " + shown + ": larger than 16 MiB"},
      {"directories past the bound together", {{bundle}, {dir_ + "/big"}},
       "read " + dir_ + "/big/2.pem: more than 16 MiB in the certificate directories"},
      {"directories of too many names",
       {{bundle}, std::vector<std::string>(220, dir_ + "/many")},
       "read " + dir_ + "/many: more than 65536 files in the certificate directories"},
  };
  for (const Case& c : cases) {
    const util::Result<TrustedRoots> roots = AssembleTrustedRoots(c.sources);
    ASSERT_TRUE(roots.err) << c.what;
    EXPECT_EQ(*roots.err, c.err) << c.what;
    EXPECT_EQ(roots.value.size(), 0u) << c.what;
  }

  // A directory that holds what is no certificate store: the first file that fails.
  const util::Result<TrustedRoots> proc = AssembleTrustedRoots({{bundle}, {"/proc/self"}});
  ASSERT_TRUE(proc.err);
  EXPECT_EQ(proc.err->rfind("read /proc/self/", 0), 0u) << *proc.err;
}

TEST_F(TrustedRootsTest, TheProcessKeepsWhatItAssembledAndSaysWhereTheErrorComesFrom) {
  const std::string a = pem("QUFB"), b = pem("QkJC");
  const std::string first = write("first.pem", a);
  testing_support::ScopedEnv env("SSL_CERT_FILE", first);
  env.set("SSL_CERT_DIR", dir_ + "/nowhere");
  util::Result<std::shared_ptr<const TrustedRoots>> roots = ProcessTrustedRoots();
  ASSERT_FALSE(roots.err) << *roots.err;
  const std::shared_ptr<const TrustedRoots> kept = roots.value;
  EXPECT_EQ(ders(*kept), Ders{"AAA"});
  write("first.pem", b);  // not read again while the two values stay the same
  EXPECT_EQ(ProcessTrustedRoots().value, kept);

  env.set("SSL_CERT_FILE", "/proc/self/mem");
  roots = ProcessTrustedRoots();
  ASSERT_TRUE(roots.err);
  EXPECT_EQ(*roots.err, "CA certificates: read /proc/self/mem: input/output error");
  env.set("SSL_CERT_FILE", first);
  EXPECT_EQ(ders(*ProcessTrustedRoots().value), Ders{"BBB"});
  EXPECT_EQ(ders(*kept), Ders{"AAA"});  // what a connection was given stays as it was
}

// Roots are offered by the name asked for: each of that name, in the order added, and
// those whose name is not read here with every name.
TEST(TrustedRootsNames, OffersTheRootsOfTheNameAskedFor) {
  // Certificate outlines that hold only what the names are read from: an empty serial
  // number, algorithm, issuer and validity, and the subject.
  const auto name = [](const std::string& commonName) {
    const std::string value = "\x0c" + std::string(1, static_cast<char>(commonName.size())) + commonName;
    const std::string attribute = "\x30" + std::string(1, static_cast<char>(5 + value.size())) + "\x06\x03\x55\x04\x03" + value;
    const std::string set = "\x31" + std::string(1, static_cast<char>(attribute.size())) + attribute;
    return "\x30" + std::string(1, static_cast<char>(set.size())) + set;
  };
  const auto certificate = [](const std::string& subject, char serial) {
    const std::string fields = std::string("\x02\x01") + serial + std::string("\x30\x00\x30\x00\x30\x00", 6) + subject;
    const std::string tbs = "\x30" + std::string(1, static_cast<char>(fields.size())) + fields;
    return "\x30" + std::string(1, static_cast<char>(tbs.size())) + tbs;
  };
  const std::string first = certificate(name("Root A"), 1), other = certificate(name("Root B"), 2),
                    second = certificate(name("root  a"), 3), unread = "AAA";
  TrustedRoots roots;
  for (const std::string& der : {first, other, unread, second, first}) roots.add(der);
  EXPECT_EQ(roots.size(), 4u);
  const auto named = [&roots](const std::string& asked) {
    Ders found;
    for (std::string_view der : roots.named(asked)) found.emplace_back(der);
    return found;
  };
  EXPECT_EQ(named(name("ROOT A")), (Ders{first, unread, second}));
  EXPECT_EQ(named(name("Root B")), (Ders{other, unread}));
  EXPECT_EQ(named(name("Root C")), Ders{unread});
  EXPECT_EQ(named("no name"), Ders{unread});
}

}  // namespace
}  // namespace http
