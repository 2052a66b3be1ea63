#pragma once
// The host's terminal output: lines, aligned tables and bold ANSI colours.
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// Colours are on when CF_COLOR is exactly "true" when first asked (process start-up).
bool ColorsEnabled();
void SetColorsEnabledForTesting(bool enabled);

std::string HeaderColor(std::string_view message);      // bold 38
std::string SuccessColor(std::string_view message);     // bold 32
std::string FailureColor(std::string_view message);     // bold 31
std::string CrashedColor(std::string_view message);     // bold 31
std::string WarningColor(std::string_view message);     // bold 35
std::string EntityNameColor(std::string_view message);  // bold 36

// Visible width of a text on the terminal: escape sequences count 0, a three-byte
// UTF-8 character 2, any other character 1, and so does a byte that is not UTF-8.
std::size_t VisibleWidth(std::string_view text);

class Table;

class UI {
 public:
  virtual ~UI() = default;
  // Prints the message unchanged, then "\n".
  virtual void Say(std::string_view message);
  // Prints a printf-style format filled with text values ("%s", "%v" and "%%" only), then "\n".
  void Sayf(std::string_view format, const std::vector<std::string>& values);
  Table NewTable(const std::vector<std::string>& headers);

 protected:
  virtual void writeLine(std::string_view line);
};

class Table {
 public:
  Table(UI& ui, std::vector<std::string> headers);
  void Add(std::vector<std::string> cells);
  // Prints the header row (first call only) and the rows added since; printed rows are dropped.
  void Print();

 private:
  UI& ui_;
  std::vector<std::string> headers_;
  std::vector<std::vector<std::string>> rows_;
  bool headerPrinted_ = false;
};

// Fills a printf-style format with texts: "%s" and "%v" take the next value, "%%" is "%".
std::string FormatValues(std::string_view format, const std::vector<std::string>& values);

}  // namespace terminal
