/*
 * Tests ReadBoundedFile on regular files, links, a pipe, a device, a directory and size-less /proc
 * files, checking each outcome, contents and error text. With a FilesRead record, a later read of
 * the same file under another name reports kReadBefore. Error paths are shown escaped, and
 * SizeText names sizes in the largest whole unit. Each fixture test gets its own temporary
 * directory from mkdtemp, which TearDown removes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "util/bounded_file.h"

namespace util {
namespace {

namespace fs = std::filesystem;
using Outcome = BoundedFile::Outcome;

class BoundedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillmar-bounded-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why the buffer itself is passed and `pattern`
    // then holds the created directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& contents) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  std::string dir_;
};

TEST_F(BoundedFileTest, ReadsOnlyARegularFileWithinItsBound) {
  const std::string ten = write("ten", "0123456789");
  ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0600), 0);
  fs::create_symlink(ten, dir_ + "/link");
  // The link is followed, so the character device behind it is what gets judged, and it is
  // rejected as not a regular file.
  fs::create_symlink("/dev/zero", dir_ + "/zero");
  fs::create_symlink(dir_ + "/gone", dir_ + "/dangling");
  struct Case {
    std::string path;
    std::size_t bound;
    Outcome outcome;
    std::string contents;
    std::string err;
  };
  // The error's verb shows where the failure was found: a directory fails at "read", while a pipe
  // or device fails at "open". A bound of 9 against a ten-byte file gives kTooLarge with no
  // partial contents.
  const Case cases[] = {
      {ten, 10, Outcome::kRead, "0123456789", ""},
      {dir_ + "/link", 10, Outcome::kRead, "0123456789", ""},
      {ten, 9, Outcome::kTooLarge, "", "read " + ten + ": larger than 9 bytes"},
      {dir_ + "/missing", 10, Outcome::kMissing, "", "open " + dir_ + "/missing: no such file or directory"},
      {dir_ + "/dangling", 10, Outcome::kMissing, "", "open " + dir_ + "/dangling: no such file or directory"},
      {ten + "/below", 10, Outcome::kNotOpened, "", "open " + ten + "/below: not a directory"},
      {dir_, 10, Outcome::kNotRegular, "", "read " + dir_ + ": is a directory"},
      {dir_ + "/pipe", 10, Outcome::kNotRegular, "", "open " + dir_ + "/pipe: not a regular file"},
      {dir_ + "/zero", 10, Outcome::kNotRegular, "", "open " + dir_ + "/zero: not a regular file"},
      // Files that tell no size are bounded as they are read.
      {"/proc/self/maps", 64, Outcome::kTooLarge, "", "read /proc/self/maps: larger than 64 bytes"},
      {"/proc/self/mem", 64, Outcome::kFailed, "", "read /proc/self/mem: input/output error"},
  };
  for (const Case& c : cases) {
    const BoundedFile got = ReadBoundedFile(c.path, c.bound);
    EXPECT_EQ(got.outcome, c.outcome) << c.path;
    EXPECT_EQ(got.contents, c.contents) << c.path;
    // value_or("") lets a case that expects no error compare against an empty string.
    EXPECT_EQ(got.err.value_or(""), c.err) << c.path;
  }
}

// A store holds one file under several names: with a record of the files read, it is
// read under the first only, whichever link leads to it.
TEST_F(BoundedFileTest, ReadsAFileOnceUnderAllItsNames) {
  const std::string root = write("root.pem", "first");
  fs::create_symlink(root, dir_ + "/1a2b3c4d.0");
  fs::create_hard_link(root, dir_ + "/hard.pem");
  const std::string other = write("other.pem", "second");
  FilesRead filesRead;
  // The symlink is read first, so it is the name that counts, and the real path and the hard link
  // then give kReadBefore. The missing file is the only read with an error, and the record ends
  // with just the two files that were read.
  const std::pair<std::string, Outcome> reads[] = {
      {dir_ + "/1a2b3c4d.0", Outcome::kRead}, {root, Outcome::kReadBefore}, {dir_ + "/hard.pem", Outcome::kReadBefore},
      {other, Outcome::kRead},                {dir_ + "/missing", Outcome::kMissing},
  };
  for (const auto& [path, outcome] : reads) {
    const BoundedFile got = ReadBoundedFile(path, 10, &filesRead);
    EXPECT_EQ(got.outcome, outcome) << path;
    EXPECT_EQ(got.err.has_value(), outcome == Outcome::kMissing) << path;
  }
  EXPECT_EQ(filesRead.size(), 2u);
  // Without the record, every read reads.
  EXPECT_EQ(ReadBoundedFile(root, 10).contents, "first");
}

TEST_F(BoundedFileTest, ShowsThePathInItsVisibleForm) {
  const std::string path = dir_ + "/bell\a\x1b[0m";
  const BoundedFile got = ReadBoundedFile(path, 10);
  EXPECT_EQ(got.err.value_or(""), "open " + dir_ + "/bell\\a\\x1b[0m: no such file or directory");
}

TEST(SizeText, NamesTheLargestWholeUnit) {
  // 1536 KiB is one and a half MiB, not a whole MiB, so it stays in KiB. 1000 is under 1 KiB, and
  // 1 takes the singular "byte".
  const std::pair<std::size_t, const char*> cases[] = {
      {16u << 20, "16 MiB"}, {1u << 20, "1 MiB"}, {64u << 10, "64 KiB"}, {1536u << 10, "1536 KiB"},
      {1000, "1000 bytes"}, {1, "1 byte"},   {0, "0 bytes"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

}  // namespace
}  // namespace util
