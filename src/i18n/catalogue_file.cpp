#include "i18n/catalogue_file.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <memory>
#include <string_view>
#include <utility>

#include "util/quote.h"

namespace quillmar::i18n {
namespace {

constexpr std::string_view kJsonSuffix = ".json";

// Every "{{" must open a "{{.Name}}" placeholder, the only action the filler knows;
// anything else would print as raw template text, so it is refused at load time.
// Returns the offset of the first bad "{{", or npos.
std::size_t firstMalformedAction(std::string_view text) {
  for (std::size_t open = text.find("{{"); open != std::string_view::npos; open = text.find("{{", open + 2)) {
    if (PlaceholderLengthAt(text, open) == 0) return open;
  }
  return std::string_view::npos;
}

// RapidJSON's SIMD scans (RAPIDJSON_SSE2) read whole aligned 16-byte blocks, up to 15
// bytes past the terminating NUL; this much spare room keeps those reads inside the buffer.
constexpr std::size_t kScanPadding = 16;

// Collects the entries as the reader meets them, without building a document. A fault
// in the records is noted and collecting stops, but reading goes on to the end: a syntax
// error anywhere in the file is the one reported, as by a reader that parses first.
class EntryCollector : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, EntryCollector> {
 public:
  explicit EntryCollector(const std::string& fileName) : fileName_(fileName) {}

  bool Default() { return value(Kind::kOther, {}); }  // null, booleans, numbers
  bool String(const char* text, rapidjson::SizeType length, bool) { return value(Kind::kText, {text, length}); }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    if (depth_ == kRecordDepth) key_ = std::string_view(text, length);
    return true;
  }
  bool StartObject() { return open(Kind::kObject); }
  bool StartArray() { return open(Kind::kArray); }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool EndArray(rapidjson::SizeType) { return close(); }

  // The first fault in the records, if any.
  const util::Error& fault() const { return fault_; }
  std::vector<CatalogueEntry>& entries() { return entries_; }

 private:
  enum class Kind { kText, kObject, kArray, kOther };
  // Open containers around a value: the array, then a record.
  static constexpr int kArrayDepth = 1;
  static constexpr int kRecordDepth = 2;

  // A member the record reads: only its first occurrence counts.
  struct Member {
    bool present = false;
    bool isText = false;
    std::string_view text;
    void take(Kind kind, std::string_view value) {
      if (present) return;
      present = true;
      isText = kind == Kind::kText;
      text = value;
    }
  };

  bool open(Kind kind) {
    value(kind, {});
    ++depth_;
    return true;
  }

  bool close() {
    if (--depth_ == kArrayDepth && !fault_) endRecord();
    return true;
  }

  bool value(Kind kind, std::string_view text) {
    if (fault_) return true;
    if (depth_ == 0) {
      if (kind != Kind::kArray) fault_ = where() + "the top-level value is not an array";
    } else if (depth_ == kArrayDepth) {
      ++records_;
      id_ = {};
      translation_ = {};
      if (kind != Kind::kObject) fault_ = which() + " is not an object";
    } else if (depth_ == kRecordDepth) {
      if (key_ == "id") id_.take(kind, text);
      if (key_ == "translation") translation_.take(kind, text);
    }
    return true;
  }

  void endRecord() {
    if (!id_.present || !id_.isText) {
      fault_ = which() + " has no text \"id\"";
      return;
    }
    if (translation_.present && !translation_.isText) {
      fault_ = which() + ": \"translation\" is not a text";
      return;
    }
    std::size_t bad = firstMalformedAction(translation_.text);
    if (bad != std::string_view::npos) {
      fault_ = which() + ": the translation of " + util::QuoteText(id_.text) +
               " is not a well-formed template: \"{{\" at byte " + std::to_string(bad) +
               " does not open a {{.Name}} placeholder";
      return;
    }
    entries_.push_back({id_.text, translation_.text});
  }

  std::string where() const { return "catalogue " + fileName_ + ": "; }
  std::string which() const { return where() + "entry " + std::to_string(records_); }

  const std::string& fileName_;
  int depth_ = 0;
  std::size_t records_ = 0;
  std::string_view key_;
  Member id_;
  Member translation_;
  std::vector<CatalogueEntry> entries_;
  util::Error fault_;
};

}  // namespace

util::Result<std::vector<CatalogueEntry>> ParseCatalogue(std::string& bytes, const std::string& fileName,
                                                         Utf8Check check) {
  using Entries = util::Result<std::vector<CatalogueEntry>>;
  if (bytes.capacity() < bytes.size() + kScanPadding) bytes.reserve(bytes.size() + kScanPadding);
  rapidjson::InsituStringStream stream(bytes.data());
  EntryCollector collector(fileName);
  rapidjson::Reader reader;
  // Without encoding validation RapidJSON copies strings a block at a time.
  const rapidjson::ParseResult result =
      check == Utf8Check::kDoneAtBuild
          ? reader.Parse<rapidjson::kParseInsituFlag>(stream, collector)
          : reader.Parse<rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag>(stream, collector);
  if (result.IsError()) {
    return Entries::failure("catalogue " + fileName + ": invalid JSON at byte " + std::to_string(result.Offset()) +
                            ": " + rapidjson::GetParseError_En(result.Code()));
  }
  if (collector.fault()) return Entries::failure(*collector.fault());
  return Entries{std::move(collector.entries()), std::nullopt};
}

util::Error LoadCatalogueFile(const std::string& fileName, std::string bytes, Utf8Check check) {
  std::string_view name(fileName);
  if (name.size() <= kJsonSuffix.size() || !name.ends_with(kJsonSuffix)) {
    return "catalogue " + fileName + ": not a \".json\" file";
  }
  // The registry keeps the parsed bytes, which the entries point into.
  auto text = std::make_shared<std::string>(std::move(bytes));
  util::Result<std::vector<CatalogueEntry>> entries = ParseCatalogue(*text, fileName, check);
  if (!entries.ok()) return entries.err;
  RegisterEntries(std::string(name.substr(0, name.size() - kJsonSuffix.size())), std::move(text), entries.value);
  return std::nullopt;
}

}  // namespace quillmar::i18n
