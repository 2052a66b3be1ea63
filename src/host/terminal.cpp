/*
 * Colours terminal text and prints simple aligned tables. Colours are on only when CF_COLOR is
 * exactly "true" when the flag is first read, and tests can override this. Each colour helper
 * wraps the text in a bold SGR escape and a reset. VisibleWidth counts columns while skipping
 * escape sequences. Table uses it to pad cells so that coloured and plain text line up. UI writes
 * each line to stdout, and Table buffers rows until Print sends them through its UI.
 */
#include "host/terminal.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "util/char_escape.h"
#include "util/output.h"

namespace terminal {
namespace {

bool colorsFromEnvironment() {
  const char* value = std::getenv("CF_COLOR");
  return value != nullptr && std::strcmp(value, "true") == 0;
}

// The function-local static reads the environment once, on the first call; later changes to
// CF_COLOR have no effect, only SetColorsEnabledForTesting does.
std::atomic<bool>& colorsFlag() {
  static std::atomic<bool> flag{colorsFromEnvironment()};
  return flag;
}

std::string colorize(std::string_view message, int code) {
  if (!ColorsEnabled()) return std::string(message);
  // For example, colorize("ok", 32) gives "\x1b[1;32mok\x1b[0m".
  std::string out = "\x1b[1;" + std::to_string(code) + "m";
  out.append(message);
  out += "\x1b[0m";
  return out;
}

}  // namespace

bool ColorsEnabled() { return colorsFlag().load(); }
void SetColorsEnabledForTesting(bool enabled) { colorsFlag().store(enabled); }

std::string HeaderColor(std::string_view message) { return colorize(message, 38); }
std::string SuccessColor(std::string_view message) { return colorize(message, 32); }
std::string FailureColor(std::string_view message) { return colorize(message, 31); }
std::string CrashedColor(std::string_view message) { return colorize(message, 31); }
std::string WarningColor(std::string_view message) { return colorize(message, 35); }
std::string EntityNameColor(std::string_view message) { return colorize(message, 36); }

std::size_t VisibleWidth(std::string_view text) {
  std::size_t width = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      // An escape sequence ends with its final byte in the range '@'..'~'.
      std::size_t j = i + 2;
      while (j < text.size() && !(text[j] >= '@' && text[j] <= '~')) ++j;
      // A sequence with no final byte swallows the rest of the text.
      i = j < text.size() ? j + 1 : j;
      continue;
    }
    // A byte that begins no UTF-8 character counts as one column of its own.
    const std::size_t length = c < 0x80 ? 1 : std::max<std::size_t>(util::DecodeUtf8(text.substr(i)).width, 1);
    // A 3-byte character counts as two columns, and every other length as one. For example, "日" (3
    // bytes) counts 2 and "é" (2 bytes) counts 1. The step advances by the byte count DecodeUtf8
    // reports, at least 1, so it always makes progress.
    width += length == 3 ? 2 : 1;
    i += length;
  }
  return width;
}

// "%%" gives "%", and each %s or %v takes the next value in order. A missing value shows as
// "%!s(MISSING)" or "%!v(MISSING)". Other verbs and a trailing "%" are copied as they are, and
// surplus values are ignored. For example, ("%s is %v%%", {"cpu"}) gives "cpu is %!v(MISSING)%".
std::string FormatValues(std::string_view format, const std::vector<std::string>& values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '%' && i + 1 < format.size()) {
      char verb = format[i + 1];
      if (verb == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (verb == 's' || verb == 'v') {
        out += next < values.size() ? values[next] : std::string("%!") + verb + "(MISSING)";
        ++next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

void UI::Say(std::string_view message) { writeLine(message); }

void UI::Sayf(std::string_view format, const std::vector<std::string>& values) {
  Say(FormatValues(format, values));
}

Table UI::NewTable(const std::vector<std::string>& headers) { return Table(*this, headers); }

void UI::writeLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  util::WriteStdout(text);
}

Table::Table(UI& ui, std::vector<std::string> headers) : ui_(ui), headers_(std::move(headers)) {}

void Table::Add(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

// Widths come from the header and the rows buffered since the last Print, so columns can differ
// between batches. The header is printed only once, and the rows are cleared afterwards.
void Table::Print() {
  std::size_t columns = headers_.size();
  for (const auto& row : rows_) columns = std::max(columns, row.size());
  std::vector<std::size_t> widths(columns, 0);
  auto measure = [&](const std::vector<std::string>& row) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], VisibleWidth(row[c]));
  };
  measure(headers_);
  for (const auto& row : rows_) measure(row);

  auto printRow = [&](const std::vector<std::string>& row, bool isHeader) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      std::string cell = row[c];
      // The width is measured before colouring, and it is the width the padding below is based on.
      std::size_t width = VisibleWidth(cell);
      if (isHeader) {
        cell = HeaderColor(cell);
      } else if (c == 0) {
        cell = EntityNameColor(cell);
      }
      line += cell;
      // The last column is never padded, but every cell, the last included, is followed by three
      // spaces. A row shorter than the others simply ends early.
      if (c + 1 < columns && width < widths[c]) line.append(widths[c] - width, ' ');
      line += "   ";
    }
    ui_.Say(line);
  };
  if (!headerPrinted_) {
    printRow(headers_, true);
    headerPrinted_ = true;
  }
  for (const auto& row : rows_) printRow(row, false);
  rows_.clear();
}

}  // namespace terminal
