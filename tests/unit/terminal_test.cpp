/*
 * Checks the terminal helpers: colour wrapping, visible-width measuring, Say and Sayf formatting,
 * and table printing. RecordingUI keeps each written line instead of printing it. ColorsOn
 * switches colours for one scope and always switches them off again, so later tests start
 * uncoloured.
 */
#include <gtest/gtest.h>

#include "host/terminal.h"

namespace terminal {
namespace {

class RecordingUI : public UI {
 public:
  std::vector<std::string> lines;

 protected:
  // Every line a UI writes ends up here, which lets tests compare whole output lines.
  void writeLine(std::string_view line) override { lines.emplace_back(line); }
};

struct ColorsOn {
  explicit ColorsOn(bool on) { SetColorsEnabledForTesting(on); }
  ~ColorsOn() { SetColorsEnabledForTesting(false); }
};

TEST(Colors, WrapInBoldEscapesOnlyWhenEnabled) {
  {
    ColorsOn on(true);
    EXPECT_EQ(FailureColor("FAILED"), "\x1b[1;31mFAILED\x1b[0m");
    EXPECT_EQ(HeaderColor("a"), "\x1b[1;38ma\x1b[0m");
    EXPECT_EQ(SuccessColor("OK"), "\x1b[1;32mOK\x1b[0m");
    EXPECT_EQ(WarningColor("w"), "\x1b[1;35mw\x1b[0m");
    // Empty text is still wrapped when colours are on.
    EXPECT_EQ(EntityNameColor(""), "\x1b[1;36m\x1b[0m");
  }
  // From here colours stay off until the test ends.
  ColorsOn off(false);
  EXPECT_EQ(FailureColor("FAILED"), "FAILED");
}

TEST(VisibleWidth, IgnoresEscapesAndCountsWideCharacters) {
  struct Case {
    std::string text;
    std::size_t want;
  };
  // Escape sequences have no width, so a coloured cell measures the same as the plain one.
  const Case cases[] = {
      {"abc", 3},
      {"\x1b[1;36mabc\x1b[0m", 3},
      {"caf\xC3\xA9", 4},          // two-byte character counts 1
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4},  // three-byte characters count 2 each
      {"\xF0\x9F\x98\x80", 1},     // four-byte character counts 1
      {"\xE6" "ab\x80", 4},           // bytes that are not UTF-8 count 1 each
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleWidth(c.text), c.want) << c.text;
}

TEST(Say, FormatsOnlyWithValuesAndNeverReadsValuesAsFormats) {
  RecordingUI ui;
  ui.Say("100% done %s");
  // Values are inserted as they are: the "%s" inside "50%s" is not expanded. In the format, "%%"
  // yields one "%" and "%v" takes a value like "%s".
  ui.Sayf("%s %s", {"label:", "50%s"});
  ui.Sayf("%v%% of %s", {"42", "5m"});
  EXPECT_EQ(ui.lines, (std::vector<std::string>{"100% done %s", "label: 50%s", "42% of 5m"}));
}

TEST(Table, PadsAllButTheLastColumnAndColoursHeaderAndFirstCell) {
  RecordingUI ui;
  {
    ColorsOn off(false);
    // Each column but the last is as wide as its widest visible cell plus three blanks.
    // "longer-label" has 12 characters, so the first column takes 15; the escape around "id-1"
    // adds no width, so the second column takes 7. The last column gets only three blanks after
    // its text.
    Table table = ui.NewTable({"label", "id", "routes"});
    table.Add({"web", "\x1b[1;36mid-1\x1b[0m", "a.example.com"});
    table.Add({"longer-label", "2", ""});
    table.Print();
  }
  ASSERT_EQ(ui.lines.size(), 3u);
  EXPECT_EQ(ui.lines[0], "label          id     routes   ");
  EXPECT_EQ(ui.lines[1], "web            \x1b[1;36mid-1\x1b[0m   a.example.com   ");
  EXPECT_EQ(ui.lines[2], "longer-label   2         ");  // the empty last cell keeps its three blanks

  RecordingUI colored;
  ColorsOn on(true);
  // With colours on, the header is wrapped as a header and each row's first cell as an entity
  // name.
  Table table = colored.NewTable({"h"});
  table.Add({"x"});
  table.Print();
  table.Print();  // printed rows are dropped, the header is printed once
  EXPECT_EQ(colored.lines, (std::vector<std::string>{"\x1b[1;38mh\x1b[0m   ", "\x1b[1;36mx\x1b[0m   "}));
}

}  // namespace
}  // namespace terminal
