#include "http/certificate_names.h"

#include "util/ascii.h"

namespace http {
namespace {

// ASN.1 tags (universal class) of what is read here.
constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kSet = 0x31;
constexpr unsigned char kObjectId = 0x06;
constexpr unsigned char kVersionTag = 0xA0;  // [0] EXPLICIT, before the serial number
constexpr unsigned char kBmpString = 0x1E;
constexpr unsigned char kUniversalString = 0x1C;

struct Element {
  unsigned char tag = 0;
  std::string_view content;
};

// Takes one DER element off the front of `in`: a one-byte tag and a definite length.
std::optional<Element> take(std::string_view& in) {
  if (in.size() < 2) return std::nullopt;
  const unsigned char tag = static_cast<unsigned char>(in[0]);
  if ((tag & 0x1F) == 0x1F) return std::nullopt;  // a tag number of several bytes: none in a name
  std::size_t length = static_cast<unsigned char>(in[1]);
  std::size_t header = 2;
  if (length & 0x80) {
    const std::size_t bytes = length & 0x7F;
    if (bytes == 0 || bytes > 4 || in.size() < 2 + bytes) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < bytes; ++i) length = (length << 8) | static_cast<unsigned char>(in[2 + i]);
    header += bytes;
  }
  if (in.size() - header < length) return std::nullopt;
  Element element{tag, in.substr(header, length)};
  in.remove_prefix(header + length);
  return element;
}

std::optional<Element> take(std::string_view& in, unsigned char tag) {
  std::optional<Element> element = take(in);
  if (!element || element->tag != tag) return std::nullopt;
  return element;
}

// FNV-1a, one byte at a time.
class KeyHash {
 public:
  void add(unsigned char byte) { value_ = (value_ ^ byte) * 0x100000001b3ULL; }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// Adds the character `c` when it is an ASCII letter or digit, letters in lower case: the
// canonical form changes nothing else that survives it, but blanks and case.
void addCharacter(KeyHash& key, std::uint32_t c) {
  if (c >= 0x80) return;
  const char ascii = util::AsciiLower(static_cast<char>(c));
  if (util::IsAsciiLetterOrDigit(ascii)) key.add(static_cast<unsigned char>(ascii));
}

// A value's characters in its type's code units: BMPString's are two bytes wide,
// UniversalString's four, every other type's one (UTF-8, Latin-1 and ASCII agree on
// ASCII; a value of any other type is compared as its bytes).
void addValue(KeyHash& key, unsigned char tag, std::string_view value) {
  const std::size_t width = tag == kBmpString ? 2 : tag == kUniversalString ? 4 : 1;
  for (std::size_t i = 0; i + width <= value.size(); i += width) {
    std::uint32_t c = 0;
    for (std::size_t k = 0; k < width; ++k) c = (c << 8) | static_cast<unsigned char>(value[i + k]);
    addCharacter(key, c);
  }
}

}  // namespace

std::optional<std::string_view> CertificateSubject(std::string_view der) {
  std::optional<Element> certificate = take(der, kSequence);
  if (!certificate) return std::nullopt;
  std::optional<Element> tbs = take(certificate->content, kSequence);
  if (!tbs) return std::nullopt;
  std::string_view fields = tbs->content;
  std::optional<Element> serial = take(fields);
  if (serial && serial->tag == kVersionTag) serial = take(fields);
  if (!serial || !take(fields, kSequence) /* signature algorithm */ || !take(fields, kSequence) /* issuer */ ||
      !take(fields, kSequence) /* validity */) {
    return std::nullopt;
  }
  const std::string_view subjectStart = fields;
  if (!take(fields, kSequence)) return std::nullopt;
  return subjectStart.substr(0, subjectStart.size() - fields.size());
}

std::optional<std::uint64_t> NameMatchKey(std::string_view name) {
  std::optional<Element> sequence = take(name, kSequence);
  if (!sequence || !name.empty()) return std::nullopt;
  KeyHash key;
  std::string_view relativeNames = sequence->content;
  while (!relativeNames.empty()) {
    std::optional<Element> set = take(relativeNames, kSet);
    if (!set) return std::nullopt;
    // The canonical form sorts the attributes of one set: their keys are summed, in
    // any order.
    std::uint64_t setKey = 0;
    while (!set->content.empty()) {
      std::optional<Element> attribute = take(set->content, kSequence);
      if (!attribute) return std::nullopt;
      std::optional<Element> type = take(attribute->content, kObjectId);
      std::optional<Element> value = take(attribute->content);
      if (!type || !value) return std::nullopt;
      KeyHash attributeKey;
      for (const char byte : type->content) attributeKey.add(static_cast<unsigned char>(byte));
      attributeKey.add(0);  // where the type ends and its value begins
      addValue(attributeKey, value->tag, value->content);
      setKey += attributeKey.value();
    }
    for (int shift = 0; shift < 64; shift += 8) key.add(static_cast<unsigned char>(setKey >> shift));
  }
  return key.value();
}

}  // namespace http
