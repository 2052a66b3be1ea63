#pragma once
// Compact JSON output with the service's escaping: besides the quotation mark, the
// backslash and control bytes, "<", ">" and "&" are escaped (so a body can never be
// mistaken for markup), as are U+2028 and U+2029; invalid UTF-8 bytes become \ufffd.
#include <cstdint>
#include <string>
#include <string_view>

namespace json {

// Appends `text` as a JSON string, quotation marks included.
void AppendString(std::string& out, std::string_view text);
void AppendInt(std::string& out, std::int64_t value);
void AppendBool(std::string& out, bool value);

// Writes one object's members in the order they are given.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_.push_back('{'); }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;
  ~ObjectWriter() { out_.push_back('}'); }

  // Writes the key and returns the output for the caller to write the value.
  std::string& key(std::string_view name);
  void member(std::string_view name, std::string_view text) { AppendString(key(name), text); }
  void member(std::string_view name, const char* text) { AppendString(key(name), text); }
  void member(std::string_view name, const std::string& text) { AppendString(key(name), text); }
  void member(std::string_view name, std::int32_t value) { AppendInt(key(name), value); }
  void member(std::string_view name, bool value) { AppendBool(key(name), value); }

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace json
