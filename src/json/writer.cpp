/*
 * Writes JSON strings, integers and booleans onto a std::string, and ObjectWriter adds one
 * object's braces, commas and keys around them. A string is copied in runs of plain ASCII; each
 * other byte or character is escaped or copied on its own.
 */
#include "json/writer.h"

#include <charconv>

#include "json/utf8.h"

namespace json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  out.push_back(kHex[(code >> 12) & 0xF]);
  out.push_back(kHex[(code >> 8) & 0xF]);
  out.push_back(kHex[(code >> 4) & 0xF]);
  out.push_back(kHex[code & 0xF]);
}

// Bytes below 0x80 that are written as they are.
bool isPlainAscii(unsigned char c) {
  return c >= 0x20 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

}  // namespace

void AppendString(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    // Copy the longest run that needs no attention in one go.
    std::size_t run = i;
    while (run < text.size()) {
      auto c = static_cast<unsigned char>(text[run]);
      if (c >= 0x80 || !isPlainAscii(c)) break;
      ++run;
    }
    out.append(text.data() + i, run - i);
    i = run;
    if (i == text.size()) break;

    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: appendUnicodeEscape(out, c); break;
      }
      ++i;
      continue;
    }
    Rune rune = DecodeRune(text.substr(i));
    if (!rune.valid) {
      out += "\\ufffd";
    } else if (rune.value == 0x2028 || rune.value == 0x2029) {
      appendUnicodeEscape(out, rune.value);
    } else {
      out.append(text.data() + i, rune.width);
    }
    i += rune.width;
  }
  out.push_back('"');
}

void AppendInt(std::string& out, std::int64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;  // 24 bytes hold every 64-bit integer
  out.append(buffer, end);
}

void AppendBool(std::string& out, bool value) { out += value ? "true" : "false"; }

// Puts a comma before every key but the first; the caller must write exactly one value into the
// returned string before asking for the next key.
std::string& ObjectWriter::key(std::string_view name) {
  if (!first_) out_.push_back(',');
  first_ = false;
  AppendString(out_, name);
  out_.push_back(':');
  return out_;
}

}  // namespace json
