// The host's trace logger: where its entries go by the value it is given, how each
// entry ends, and what happens when the trace file cannot be opened.
#include "host/trace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "util/output.h"
#include "util/token_hiding.h"
#include "util/visible_text.h"

namespace trace {
namespace {

namespace fs = std::filesystem;

class TraceLogger : public ::testing::Test {
 protected:
  void SetUp() override {
    util::CaptureStandardStreamsForTesting(&out_, &err_);
    std::string pattern = (fs::temp_directory_path() / "quillmar-trace-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    ResetForTesting();
    util::CaptureStandardStreamsForTesting(nullptr, nullptr);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The three shapes of entry: a body entry, a heading without newline, an empty one.
  static void writeEntries() {
    Printf("body\n\n");
    Printf("REQUEST: [time]");
    Printf("");
  }

  std::string out_;
  std::string err_;
  fs::path dir_;
};

TEST_F(TraceLogger, DiscardsUntilToldAndByValue) {
  struct Case {
    const char* value;  // nullptr: no logger installed yet
    std::string printed;
  };
  const Case cases[] = {
      {nullptr, ""},
      {"", ""},
      {"false", ""},
      {"true", "body\n\nREQUEST: [time]\n"},
  };
  for (const Case& c : cases) {
    out_.clear();
    ResetForTesting();
    if (c.value != nullptr) NewLogger(c.value);
    writeEntries();
    EXPECT_EQ(out_, c.printed) << (c.value ? c.value : "(none)");
    EXPECT_EQ(err_, "");
  }
}

TEST_F(TraceLogger, AnyOtherValueIsAFileMadeWithItsDirectoriesAndAppendedTo) {
  const fs::path file = dir_ / "a" / "b" / "trace.log";
  NewLogger(file.string());
  writeEntries();
  NewLogger(file.string());
  Printf("second run");
  EXPECT_EQ(contents(file), "body\n\nREQUEST: [time]\nsecond run\n");
  EXPECT_EQ(out_, "");

  // Private whatever the umask allows: the trace holds request and answer bodies.
  EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0600));
  EXPECT_EQ(fs::status(dir_ / "a").permissions(), static_cast<fs::perms>(0700));
  EXPECT_EQ(fs::status(dir_ / "a" / "b").permissions(), static_cast<fs::perms>(0700));
}

TEST_F(TraceLogger, AnExistingFileAndFoldersKeepTheirModes) {
  const fs::path folder = dir_ / "shared";
  fs::create_directories(folder);
  fs::permissions(folder, static_cast<fs::perms>(0755));
  const fs::path file = folder / "trace.log";
  std::ofstream(file) << "earlier\n";
  fs::permissions(file, static_cast<fs::perms>(0640));
  NewLogger(file.string());
  Printf("appended");
  EXPECT_EQ(contents(file), "earlier\nappended\n");
  EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0640));
  EXPECT_EQ(fs::status(folder).permissions(), static_cast<fs::perms>(0755));
}

TEST_F(TraceLogger, AFileThatCannotBeOpenedSendsTheTraceToStandardOutput) {
  NewLogger(dir_.string());  // a directory
  writeEntries();
  EXPECT_EQ(out_, "CF_TRACE ERROR CREATING LOG FILE " + dir_.string() + ":\nopen " + dir_.string() +
                      ": is a directory\nbody\n\nREQUEST: [time]\n");
}

// A heading keeps the plug-in's colours; an answer's control characters reach the
// terminal only as escapes, its CRLF line ends kept; a file gets both byte for byte.
TEST_F(TraceLogger, OutsideTextIsShownAsEscapesOnStandardOutputOnly) {
  const std::string heading = "\x1b[1;38mRESPONSE\x1b[0m: [time]";
  const std::string answer = "HTTP/1.1 200 OK\r\n\r\n{\"label\":\"\x1b]0;t\a\xC2\x9B\"}\n\n";
  const auto writeBoth = [&] {
    Printf(heading);
    Printf(answer, Origin::Outside);
  };
  NewLogger("true");
  writeBoth();
  EXPECT_EQ(out_, heading + "\nHTTP/1.1 200 OK\r\n\r\n{\"label\":\"\\x1b]0;t\\a\\u009b\"}\n\n");

  const fs::path file = dir_ / "trace.log";
  NewLogger(file.string());
  writeBoth();
  EXPECT_EQ(contents(file), heading + "\n" + answer);
}

// An answer that echoes the token, as written or through JSON escapes, shows the
// placeholder in both destinations; a file keeps every other byte as it came.
TEST_F(TraceLogger, AnAnswersEntryHidesTheAccessTokenHoweverItIsSpelled) {
  struct Token {
    Token() { util::SetAccessTokenToHide("bearer SECRET-tok-8f3a9c"); }
    ~Token() { util::SetAccessTokenToHide(""); }
  } token;
  const std::string answer =
      "HTTP/1.1 401 SECRET-tok-8f3a9c\r\nX-SECRET-tok-8f3a9c: 1\r\n\r\n"
      "{\"message\":\"\x1b[2J\\u0053ECRET\\u002dtok-8f3a9c\",\"detail\":\"bearer\\u0020SECRET-tok-8f3a9c\\/x\"}\n\n";
  const std::string hidden =
      "HTTP/1.1 401 [PRIVATE DATA HIDDEN]\r\nX-[PRIVATE DATA HIDDEN]: 1\r\n\r\n"
      "{\"message\":\"\x1b[2J[PRIVATE DATA HIDDEN]\",\"detail\":\"[PRIVATE DATA HIDDEN]\\/x\"}\n\n";
  NewLogger("true");
  Printf(answer, Origin::Outside);
  EXPECT_EQ(out_, util::VisibleFreeText(hidden));
  EXPECT_NE(out_.find("\\x1b[2J[PRIVATE DATA HIDDEN]"), std::string::npos) << out_;

  const fs::path file = dir_ / "trace.log";
  NewLogger(file.string());
  Printf(answer, Origin::Outside);
  EXPECT_EQ(contents(file), hidden);
}

}  // namespace
}  // namespace trace
