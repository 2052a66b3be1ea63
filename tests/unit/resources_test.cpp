// The embedded catalogue store: lookups by path, fresh bytes per call, and the errors
// of a damaged gzip stream.
#include "i18n/resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "i18n/embedded_catalogues.h"

namespace resources {
namespace {

std::string sourceFile(const std::string& relative) {
  std::ifstream in(std::string(QUILLMAR_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

using Stream = std::vector<unsigned char>;

Stream frenchStream() { return Stream(_i18nMessagesFrJson.begin(), _i18nMessagesFrJson.end()); }

TEST(Asset, YieldsTheCatalogueFilesByteForByte) {
  const std::string englishFile = sourceFile("i18n/messages/en_US.json");
  const std::string frenchFile = sourceFile("i18n/messages/fr.json");
  ASSERT_FALSE(englishFile.empty());
  ASSERT_FALSE(frenchFile.empty());
  struct Case {
    std::string path;
    const std::string& want;
  };
  const Case cases[] = {
      {"i18n/messages/en_US.json", englishFile},
      {"i18n/messages/fr.json", frenchFile},
      {"i18n\\messages\\fr.json", frenchFile},
      {"i18n/messages\\en_US.json", englishFile},
  };
  for (const Case& c : cases) {
    util::Result<std::string> bytes = Asset(c.path);
    ASSERT_TRUE(bytes.ok()) << c.path << ": " << *bytes.err;
    EXPECT_EQ(bytes.value, c.want) << c.path;
  }
  EXPECT_EQ(i18nMessagesEn_usJsonBytes().value, englishFile);
  EXPECT_EQ(i18nMessagesFrJson().value.bytes, frenchFile);
}

TEST(Asset, UnknownPathsAreNamedAsPassed) {
  const std::string paths[] = {
      "i18n/messages/FR.json",  "/i18n/messages/fr.json",  "i18n/messages",
      "i18n/messages/de.json",  "i18n\\messages\\de.json", "",
      "i18n/messages/fr.json ",
  };
  for (const std::string& path : paths) {
    util::Result<std::string> bytes = Asset(path);
    EXPECT_EQ(bytes.err, "Asset " + path + " not found") << path;
    EXPECT_TRUE(bytes.value.empty()) << path;
  }
}

TEST(Asset, EveryLookupReturnsBytesOfItsOwn) {
  util::Result<std::string> first = Asset("i18n/messages/fr.json");
  util::Result<std::string> second = Asset("i18n/messages/fr.json");
  ASSERT_EQ(first.value, second.value);
  const std::string original = second.value;
  first.value[0] = 'X';
  first.value.resize(10);
  EXPECT_EQ(second.value, original);
  EXPECT_EQ(Asset("i18n/messages/fr.json").value, original);
}

TEST(EmbeddedData, IsOneGzipMemberWithClearHeaderFlags) {
  for (std::span<const unsigned char> data : {_i18nMessagesEn_usJson, _i18nMessagesFrJson}) {
    ASSERT_GT(data.size(), 18u);
    EXPECT_EQ(data[0], 0x1f);
    EXPECT_EQ(data[1], 0x8b);
    EXPECT_EQ(data[2], 8);  // deflate
    EXPECT_EQ(data[3], 0);  // no name, comment, extra field or header CRC
  }
}

TEST(BindataRead, DamagedStreamsFailWithTheQuotedName) {
  struct Case {
    std::string what;
    Stream data;
    std::string wantReason;  // empty: any decompressor message
  };
  Stream crc = frenchStream();
  crc[crc.size() - 8] ^= 0x01;
  Stream length = frenchStream();
  length[length.size() - 1] ^= 0x40;
  Stream lastEight = frenchStream();
  for (std::size_t i = lastEight.size() - 8; i < lastEight.size(); ++i) lastEight[i] = 0;
  Stream noTrailer = frenchStream();
  noTrailer.resize(noTrailer.size() - 8);
  Stream half = frenchStream();
  half.resize(half.size() / 2);
  Stream magic = frenchStream();
  magic[1] = 0x8c;
  Stream deflateData = frenchStream();
  for (std::size_t i = 20; i < 40; ++i) deflateData[i] = 0xff;
  Stream trailingJunk = frenchStream();
  trailingJunk.insert(trailingJunk.end(), {'j', 'u', 'n', 'k'});
  Stream headerOnly = frenchStream();
  headerOnly.resize(10);
  const Case cases[] = {
      {"altered CRC-32", crc, "gzip: incorrect data check"},
      {"altered length", length, "gzip: incorrect length check"},
      {"CRC and length zeroed", lastEight, "gzip: incorrect data check"},
      {"trailer cut off", noTrailer, "unexpected EOF"},
      {"cut in half", half, "unexpected EOF"},
      {"header only", headerOnly, "unexpected EOF"},
      {"empty", {}, "unexpected EOF"},
      {"bad magic", magic, "gzip: incorrect header check"},
      {"corrupt deflate data", deflateData, ""},
      {"junk after the member", trailingJunk, "gzip: incorrect header check"},
  };
  for (const Case& c : cases) {
    util::Result<std::string> bytes = bindataRead(c.data, "i18n/messages/fr.json");
    ASSERT_FALSE(bytes.ok()) << c.what;
    EXPECT_TRUE(bytes.value.empty()) << c.what;
    const std::string prefix = "Read \"i18n/messages/fr.json\": ";
    EXPECT_EQ(bytes.err->substr(0, prefix.size()), prefix) << c.what << ": " << *bytes.err;
    if (c.wantReason.empty()) {
      EXPECT_GT(bytes.err->size(), prefix.size()) << c.what;
    } else {
      EXPECT_EQ(bytes.err->substr(prefix.size()), c.wantReason) << c.what;
    }
  }
}

TEST(BindataRead, QuotesTheNameAsGoDoes) {
  const Stream empty;
  EXPECT_EQ(bindataRead(empty, "a\"b\\c\nd\x01\xff").err, "Read \"a\\\"b\\\\c\\nd\\x01\\xff\": unexpected EOF");
  EXPECT_EQ(bindataRead(empty, "é").err, "Read \"é\": unexpected EOF");
}

TEST(BindataRead, ConcatenatedMembersInflateInOrder) {
  Stream both(_i18nMessagesEn_usJson.begin(), _i18nMessagesEn_usJson.end());
  both.insert(both.end(), _i18nMessagesFrJson.begin(), _i18nMessagesFrJson.end());
  util::Result<std::string> bytes = bindataRead(both, "both");
  ASSERT_TRUE(bytes.ok()) << *bytes.err;
  EXPECT_EQ(bytes.value, i18nMessagesEn_usJsonBytes().value + i18nMessagesFrJsonBytes().value);
}

TEST(BindataRead, WrongLengthHintOnlyCostsARegrow) {
  // The length field sizes the first buffer; a stream longer than it must still inflate
  // fully. Two members, so the first member's trailer is a hint far below the total.
  Stream twice(_i18nMessagesFrJson.begin(), _i18nMessagesFrJson.end());
  twice.insert(twice.end(), _i18nMessagesFrJson.begin(), _i18nMessagesFrJson.end());
  twice.insert(twice.end(), _i18nMessagesFrJson.begin(), _i18nMessagesFrJson.end());
  util::Result<std::string> bytes = bindataRead(twice, "x");
  const std::string french = i18nMessagesFrJsonBytes().value;
  EXPECT_EQ(bytes.value, french + french + french);
}

// A loader over a damaged copy of the French stream, for a table of its own.
util::Result<asset> damagedLoader() {
  static const Stream damaged = [] {
    Stream data = frenchStream();
    data[data.size() - 5] ^= 0x10;
    return data;
  }();
  util::Result<std::string> bytes = bindataRead(damaged, "i18n/messages/fr.json");
  if (!bytes.ok()) return util::Result<asset>::failure(*bytes.err);
  return {asset{bytes.value}, std::nullopt};
}

TEST(Asset, WrapsTheReadErrorOfADamagedStream) {
  const BindataEntry table[] = {{"i18n/messages/fr.json", &damagedLoader}};
  EXPECT_EQ(AssetIn(table, "i18n\\messages\\fr.json").err,
            "Asset i18n\\messages\\fr.json can't read by error: Read \"i18n/messages/fr.json\": gzip: incorrect data "
            "check");
}

}  // namespace
}  // namespace resources
