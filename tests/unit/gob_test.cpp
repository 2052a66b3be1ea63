// The gob codec against bytes captured between real Go processes (Go 1.19 net/rpc
// client and server, one connection per call, recorded by a relay), plus hostile input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/gob.h"
#include "util/ascii.h"

namespace gob {
namespace {

// Turns hex text into bytes. Any character that is not a hex digit is skipped, so the constants
// may be split or spaced. Digits pair up high nibble first, so 0c gives byte 12, and a lone
// trailing digit is dropped.
std::string hex(std::string_view text) {
  std::string out;
  int high = -1;
  for (char c : text) {
    const int nibble = util::HexDigitValue(c);
    if (nibble < 0) continue;
    if (high < 0) {
      high = nibble;
    } else {
      out.push_back(static_cast<char>(high * 16 + nibble));
      high = -1;
    }
  }
  return out;
}

// Writes lowercase hex, two digits per byte, so encoder output compares as text with the captured
// constants and prints readably when it differs.
std::string toHex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// --- Captured messages (one gob message per string) ---

// Plug-in -> host: the Request definition, the header of ApiEndpoint, the empty string.
const char* const kRequestDefinition =
    "2fff81030101075265717565737401ff82000102010d536572766963654d6574686f64010c0001035365710106000000";
const char* const kApiEndpointHeader = "1aff820115436c69527063436d642e417069456e64706f696e7400";
const char* const kEmptyString = "030c0000";

// Host -> plug-in: the Response definition every reply stream starts with.
const char* const kResponseDefinition =
    "3aff8103010108526573706f6e736501ff82000103010d536572766963654d6574686f64010c00010353657101060001054572726f72010c0"
    "00000";
const char* const kApiEndpointReply = "1a0c001768747470733a2f2f6170692e6578616d706c652e636f6d";

// GetCurrentOrg, answered by a fresh host: Organization 66, OrganizationFields 67, QuotaFields 68.
const char* const kOrgHeader = "1cff820117436c69527063436d642e47657443757272656e744f726700";
const std::vector<std::string> kOrgReplyFresh = {
    "32ff830301010c4f7267616e697a6174696f6e01ff8400010101124f7267616e697a6174696f6e4669656c647301ff86000000",
    "47ff85030101124f7267616e697a6174696f6e4669656c647301ff86000103010447756964010c0001044e616d65010c00010f51756f7461"
    "446566696e6974696f6e01ff88000000",
    "ff91ff870301010b51756f74614669656c647301ff88000107010447756964010c0001044e616d65010c00010b4d656d6f72794c696d6974"
    "0104000113496e7374616e63654d656d6f72794c696d6974010400010b526f757465734c696d6974010400010d53657276696365734c696d"
    "697401040001174e6f6e42617369635365727669636573416c6c6f7765640102000000",
    "19ff84010108366630633161326201066d792d6f726701000000",
};
// The same reply from a host whose earlier error placeholder took 66: ids 67, 68, 69.
const std::vector<std::string> kOrgReplyShifted = {
    "32ff850301010c4f7267616e697a6174696f6e01ff8600010101124f7267616e697a6174696f6e4669656c647301ff88000000",
    "47ff87030101124f7267616e697a6174696f6e4669656c647301ff88000103010447756964010c0001044e616d65010c00010f51756f7461"
    "446566696e6974696f6e01ff8a000000",
    "ff91ff890301010b51756f74614669656c647301ff8a000107010447756964010c0001044e616d65010c00010b4d656d6f72794c696d6974"
    "0104000113496e7374616e63654d656d6f72794c696d6974010400010b526f757465734c696d6974010400010d53657276696365734c696d"
    "697401040001174e6f6e42617369635365727669636573416c6c6f7765640102000000",
    "19ff86010108366630633161326201066d792d6f726701000000",
};

// SetPluginMetadata of {Name "demo", Version 0.1.105, one command "demo-show"}.
const std::vector<std::string> kSetMetadataRequest = {
    kRequestDefinition,
    "20ff82011b436c69527063436d642e536574506c7567696e4d6574616461746100",
    "67ff830301010e506c7567696e4d6574616461746101ff8400010501044e616d65010c00010756657273696f6e01ff8600010e4c69627261"
    "727956657273696f6e01ff8600010d4d696e436c6956657273696f6e01ff86000108436f6d6d616e647301ff8e000000",
    "37ff850301010b56657273696f6e5479706501ff8600010301054d616a6f7201040001054d696e6f7201040001054275696c640104000000",
    "1fff8d020101105b5d706c7567696e2e436f6d6d616e6401ff8e0001ff880000",
    "47ff8703010107436f6d6d616e6401ff8800010401044e616d65010c000105416c696173010c00010848656c7054657874010c00010c5573"
    "61676544657461696c7301ff8a000000",
    "2aff8903010105557361676501ff8a00010201055573616765010c0001074f7074696f6e7301ff8c000000",
    "21ff8b040101116d61705b737472696e675d737472696e6701ff8c00010c010c0000",
    "48ff84010464656d6f01020201ffd200010001000101010964656d6f2d73686f77020753686f7720697401010c63662064656d6f2d73686f"
    "770101022d7607766572626f7365000000",
};
// The same bytes as the second message of kSetMetadataRequest, used here as the header of a reply
// stream.
const char* const kSetMetadataHeader = "20ff82011b436c69527063436d642e536574506c7567696e4d6574616461746100";
const char* const kTrue = "03020001";

// Error replies: the header carries Error, then an empty placeholder struct (id 66).
const char* const kMissingMethodHeader =
    "48ff820115436c69527063436d642e417069456e64706f696e74022c7270633a2063616e27742066696e64206d6574686f6420436c695270"
    "63436d642e417069456e64706f696e7400";
const char* const kTokenFailedHeader =
    "30ff820115436c69527063436d642e416363657373546f6b656e0214746f6b656e2072656672657368206661696c656400";
// Two adjacent literals that join into one: a definition message followed by a value message.
const char* const kPlaceholder = "0aff83030102ff84000000" "03ff8400";

// Joins the hex texts first and converts once, giving the messages back to back as one byte
// stream.
std::string join(const std::vector<std::string>& messages) {
  std::string all;
  for (const std::string& m : messages) all += m;
  return hex(all);
}

// The value behind kSetMetadataRequest: a name, a version, and one command with help text, a usage
// line and one option; everything else stays zero.
plugin::PluginMetadata demoMetadata() {
  plugin::PluginMetadata metadata;
  metadata.Name = "demo";
  metadata.Version = {0, 1, 105};
  plugin::Command command;
  command.Name = "demo-show";
  command.HelpText = "Show it";
  command.UsageDetails.Usage = "cf demo-show";
  command.UsageDetails.Options = {{"-v", "verbose"}};
  metadata.Commands.push_back(command);
  return metadata;
}

// Decodes every value of a stream: each entry is a value or the error that stopped it.
std::vector<util::Result<Value>> decodeAll(const std::string& bytes, Limits limits = {}) {
  StringSource source(bytes);
  Decoder decoder(source, limits);
  std::vector<util::Result<Value>> values;
  for (;;) {
    values.push_back(decoder.Decode());
    // The loop ends only at an error, so the last entry is always one. A stream that ends cleanly
    // between messages ends with EOF.
    if (values.back().err) return values;
  }
}

// <absent> keeps a missing field apart from an empty one in failure messages.
std::string text(const Value& v, std::string_view name) {
  const Value* field = v.Find(name);
  return field ? std::string(field->Text()) : "<absent>";
}

TEST(GobPrimitives, EncodeAsGoDoes) {
  struct UintCase {
    std::uint64_t value;
    const char* want;
  };
  // Unsigned values below 128 take one byte. Larger ones take a byte holding the negated count of
  // bytes that follow, then those bytes big-endian. So 256 becomes fe (minus two) then 01 00, and
  // the maximum needs f8 followed by eight ff bytes.
  for (const UintCase& c : std::vector<UintCase>{{0, "00"},
                                                 {127, "7f"},
                                                 {128, "ff80"},
                                                 {145, "ff91"},
                                                 {256, "fe0100"},
                                                 {~std::uint64_t{0}, "f8ffffffffffffffff"}}) {
    std::string out;
    AppendUint(out, c.value);
    EXPECT_EQ(toHex(out), c.want) << c.value;
  }
  struct IntCase {
    std::int64_t value;
    const char* want;
  };
  // A signed value is doubled, or for a negative value its complement is doubled and one is added;
  // the result is then written as unsigned. So 65 gives 130 (ff82), -65 gives 129 (ff81), -129
  // gives 257 (fe0101), and INT64_MIN gives all ones.
  for (const IntCase& c : std::vector<IntCase>{
           {0, "00"}, {1, "02"}, {65, "ff82"}, {105, "ffd2"}, {-1, "01"}, {-65, "ff81"}, {-66, "ff83"}, {-129, "fe0101"},
           {INT64_MIN, "f8ffffffffffffffff"}}) {
    std::string out;
    AppendInt(out, c.value);
    EXPECT_EQ(toHex(out), c.want) << c.value;
  }
}

TEST(GobPrimitives, DecodeTopLevelValuesOfEveryBasicType) {
  struct Case {
    const char* message;
    Value::Kind kind;
    std::function<void(const Value&)> check;
  };
  // Each message is its length, the type id of a built-in type written as a signed number, a zero
  // delta, and the value. A string arrives with kind Bytes, as the last case shows.
  const Case cases[] = {
      {"03020001", Value::Kind::Bool, [](const Value& v) { EXPECT_TRUE(v.boolean); }},
      {"03020000", Value::Kind::Bool, [](const Value& v) { EXPECT_FALSE(v.boolean); }},
      {"050400fe0101", Value::Kind::Int, [](const Value& v) { EXPECT_EQ(v.integer, -129); }},
      {"040600ff80", Value::Kind::Uint, [](const Value& v) { EXPECT_EQ(v.unsignedInteger, 128u); }},
      {"050800fe3140", Value::Kind::Float, [](const Value& v) { EXPECT_EQ(v.real, 17.0); }},
      {"080e00fe3140fe3140", Value::Kind::Complex,
       [](const Value& v) {
         EXPECT_EQ(v.real, 17.0);
         EXPECT_EQ(v.imaginary, 17.0);
       }},
      {"060a000361620a", Value::Kind::Bytes, [](const Value& v) { EXPECT_EQ(v.bytes, "ab\n"); }},
      {"030c0000", Value::Kind::Bytes, [](const Value& v) { EXPECT_EQ(v.bytes, ""); }},
  };
  for (const Case& c : cases) {
    // A single message decodes to its value and then EOF, hence exactly two entries.
    auto values = decodeAll(hex(c.message));
    ASSERT_EQ(values.size(), 2u) << c.message;
    ASSERT_FALSE(values[0].err) << c.message << ": " << *values[0].err;
    EXPECT_EQ(values[0].value.kind, c.kind) << c.message;
    c.check(values[0].value);
    EXPECT_EQ(values[1].err, "EOF");
  }
}

TEST(GobEncoder, ReproducesTheCapturedRequests) {
  {
    Encoder encoder;
    // The first header also writes the Request definition, so one request is the definition, the
    // header and the empty-string argument.
    encoder.EncodeRequestHeader("CliRpcCmd.ApiEndpoint", 0);
    encoder.EncodeString("");
    EXPECT_EQ(toHex(encoder.Bytes()), std::string(kRequestDefinition) + kApiEndpointHeader + kEmptyString);
    // 79 bytes is the three captured messages together.
    EXPECT_EQ(encoder.Bytes().size(), 79u);
  }
  {
    Encoder encoder;
    encoder.EncodeRequestHeader("CliRpcCmd.GetCurrentOrg", 0);
    encoder.EncodeString("");
    EXPECT_EQ(toHex(encoder.Bytes()), std::string(kRequestDefinition) +
                                          "1cff820117436c69527063436d642e47657443757272656e744f726700" + kEmptyString);
  }
  {
    Encoder encoder;
    encoder.EncodeRequestHeader("CliRpcCmd.SetPluginMetadata", 0);
    encoder.EncodePluginMetadata(demoMetadata());
    // Compared as hex, so a mismatch shows where the bytes part.
    EXPECT_EQ(toHex(encoder.Bytes()), toHex(join(kSetMetadataRequest)));
    EXPECT_EQ(encoder.Bytes().size(), 495u);
  }
}

TEST(GobEncoder, SendsDefinitionsOncePerStreamAndVersionsSigned) {
  Encoder encoder;
  // Both headers go through one encoder, which remembers which types it has already defined.
  encoder.EncodeRequestHeader("A.B", 0);
  encoder.EncodeRequestHeader("A.C", 1);
  // Second header: no definition again, Seq 1 as field 1.
  const std::string written = toHex(encoder.Bytes());
  EXPECT_EQ(written, std::string(kRequestDefinition) + "08ff820103412e4200" + "0aff820103412e43010100");

  plugin::PluginMetadata metadata;
  // Major -1 checks that version numbers travel as signed integers, and Minor 0 checks that zero
  // fields are left out.
  metadata.Version = {-1, 0, 65};
  metadata.MinCliVersion = {6, 7, 0};
  metadata.Commands.push_back({"x", "y", "", {}});
  Encoder encoder2;
  encoder2.EncodePluginMetadata(metadata);
  encoder2.EncodePluginMetadata(metadata);
  // Both records decode from one stream; the second relies on the definitions the first one sent.
  auto values = decodeAll(encoder2.Bytes());
  // Two records, then EOF.
  ASSERT_EQ(values.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    const Value& record = values[i].value;
    ASSERT_FALSE(values[i].err) << *values[i].err;
    // The name was left empty, so the field is absent rather than empty text.
    EXPECT_EQ(record.Find("Name"), nullptr);
    EXPECT_EQ(record.Find("Version")->Find("Major")->kind, Value::Kind::Int);
    EXPECT_EQ(record.Find("Version")->Find("Major")->integer, -1);
    EXPECT_EQ(record.Find("Version")->Find("Minor"), nullptr);
    EXPECT_EQ(record.Find("Version")->Find("Build")->integer, 65);
    // A version of all zeros still arrives as a struct, only with no fields.
    EXPECT_TRUE(record.Find("LibraryVersion")->fields.empty());
    EXPECT_EQ(record.Find("MinCliVersion")->Find("Major")->integer, 6);
    const Value* commands = record.Find("Commands");
    ASSERT_EQ(commands->elements.size(), 1u);
    EXPECT_EQ(text(commands->elements[0], "Alias"), "y");
    // Usage details with nothing set decode as a struct of no fields.
    EXPECT_EQ(commands->elements[0].Find("UsageDetails")->fields.size(), 0u);
  }
}

TEST(GobDecoder, ReadsTheCapturedReplies) {
  // ApiEndpoint: the header names the method, Seq and Error are left out as zero.
  auto api = decodeAll(hex(std::string(kResponseDefinition) + kApiEndpointHeader + kApiEndpointReply));
  ASSERT_EQ(api.size(), 3u);
  EXPECT_EQ(text(api[0].value, "ServiceMethod"), "CliRpcCmd.ApiEndpoint");
  EXPECT_EQ(api[0].value.Find("Error"), nullptr);
  EXPECT_EQ(api[1].value.Text(), "https://api.example.com");
  EXPECT_EQ(api[2].err, "EOF");

  // SetPluginMetadata answered true.
  auto accepted = decodeAll(hex(std::string(kResponseDefinition) + kSetMetadataHeader + kTrue));
  ASSERT_EQ(accepted.size(), 3u);
  EXPECT_EQ(accepted[1].value.kind, Value::Kind::Bool);
  EXPECT_TRUE(accepted[1].value.boolean);

  // GetCurrentOrg: the embedded struct travels as the field OrganizationFields, and the
  // inner types are defined after the outer one; ids differ between host processes.
  for (const auto* reply : {&kOrgReplyFresh, &kOrgReplyShifted}) {
    // The two captures differ only in type ids, so the decoder must map ids per stream rather than
    // expect fixed ones.
    std::string stream = hex(kResponseDefinition) + hex(kOrgHeader) + join(*reply);
    auto org = decodeAll(stream);
    ASSERT_EQ(org.size(), 3u);
    ASSERT_FALSE(org[1].err) << *org[1].err;
    const Value* fields = org[1].value.Find("OrganizationFields");
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(text(*fields, "Guid"), "6f0c1a2b");
    EXPECT_EQ(text(*fields, "Name"), "my-org");
    // The quota field decodes as present but with no fields.
    EXPECT_TRUE(fields->Find("QuotaDefinition")->fields.empty());
  }
}

TEST(GobDecoder, ReadsErrorRepliesAndTheirPlaceholder) {
  struct Case {
    const char* header;
    const char* method;
    const char* error;
  };
  const Case cases[] = {
      {kMissingMethodHeader, "CliRpcCmd.ApiEndpoint", "rpc: can't find method CliRpcCmd.ApiEndpoint"},
      {kTokenFailedHeader, "CliRpcCmd.AccessToken", "token refresh failed"},
  };
  for (const Case& c : cases) {
    // Each stream is the Response definition, an error header, and the empty struct sent after it.
    auto values = decodeAll(hex(std::string(kResponseDefinition) + c.header + kPlaceholder));
    ASSERT_EQ(values.size(), 3u) << c.method;
    EXPECT_EQ(text(values[0].value, "ServiceMethod"), c.method);
    EXPECT_EQ(text(values[0].value, "Error"), c.error);
    ASSERT_FALSE(values[1].err) << *values[1].err;
    EXPECT_EQ(values[1].value.kind, Value::Kind::Struct);
    EXPECT_TRUE(values[1].value.fields.empty());
    EXPECT_EQ(values[2].err, "EOF");
  }
}

TEST(GobDecoder, TruncatedStreamsFailWithoutCrashing) {
  const std::string stream = hex(kResponseDefinition) + hex(kOrgHeader) + join(kOrgReplyFresh);
  // Every prefix from one byte up to one byte short of the whole stream.
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    StringSource source(stream.substr(0, cut));
    Decoder decoder(source);
    util::Result<Value> header = decoder.Decode();
    // The reply is read only if the header decoded; otherwise the header's error is checked in its
    // place.
    util::Result<Value> reply = header.err ? header : decoder.Decode();
    EXPECT_TRUE(reply.err.has_value()) << "cut at " << cut;
    // Only a cut exactly between two values reads as a clean end.
    if (reply.err == "EOF") {
      EXPECT_EQ(cut, hex(kResponseDefinition).size() + hex(kOrgHeader).size());
    }
  }
}

TEST(GobDecoder, CorruptedBytesNeverCrash) {
  // Every single-byte change of a real reply either decodes or fails cleanly.
  const std::string stream = hex(kResponseDefinition) + hex(kOrgHeader) + join(kOrgReplyShifted);
  int failures = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    // Replacements sit at the edges of the integer encoding: 0x7f and 0x80 around the one-byte
    // limit, and 0xf8 and 0xf7 as the longest accepted and first rejected length bytes. 0, 1 and
    // 0xff are added as plain extremes.
    for (unsigned char replacement : {0x00, 0x01, 0x7f, 0x80, 0xf7, 0xf8, 0xff}) {
      std::string corrupt = stream;
      // Skips changes that would leave the byte as it was.
      if (static_cast<unsigned char>(corrupt[i]) == replacement) continue;
      corrupt[i] = static_cast<char>(replacement);
      auto values = decodeAll(corrupt);
      // A decode counts as failing if it stops before the header and reply, or ends in an error
      // other than EOF.
      if (values.size() < 3 || values.back().err != "EOF") ++failures;
    }
  }
  // At least one change must be caught, or the test would show nothing about detection.
  EXPECT_GT(failures, 0);
}

TEST(GobDecoder, RejectsHostileStreams) {
  // A slice type whose elements are of its own type: values nest as deep as the bytes say.
  const std::string selfSlice = "0dff81020102ff820001ff820000";
  // The value of that type: each 01 opens a further one-element slice, 100 levels deep, and the
  // final 00 is an empty innermost slice.
  std::string deep = "ff8200";
  for (int i = 0; i < 100; ++i) deep += "01";
  deep += "00";
  std::string deepMessage;
  // The message length is the byte count, half the number of hex digits.
  AppendUint(deepMessage, deep.size() / 2);
  const std::string deepStream = toHex(deepMessage) + deep;

  struct Case {
    const char* name;
    std::string stream;
    const char* error;
  };
  // Errors are matched as exact text, including those without a gob: prefix, so any change of
  // wording shows here. The over-limit message announces 8388608 bytes against the default limit
  // of 4194304. A length or uint byte of f7 announces nine bytes, one more than any 64-bit value
  // needs.
  const Case cases[] = {
      {"definition below the user ids", "0c7d020102ff820001ff820000", "gob: duplicate type received"},
      {"definition repeated", selfSlice + selfSlice, "gob: duplicate type received"},
      {"value of an undefined type", "03ff8200", "gob: unknown type id 65"},
      {"interface value", "03100000", "gob: interface values are not supported"},
      {"singleton with a field delta", "030c0100", "gob: corrupted data: non-zero delta for singleton"},
      {"uint of nine bytes", "01f7", "gob: encoded unsigned integer out of range"},
      {"length prefix of nine bytes", "f7", "gob: encoded unsigned integer out of range"},
      {"empty message", "00", "gob: empty message"},
      {"message over the limit", "fd800000", "gob: message of 8388608 bytes exceeds the limit of 4194304"},
      {"uint cut short by its message", "030c00fe", "gob: decoding past the end of a message"},
      {"string length beyond the message", "040c000561", "gob: byte string too long for its message"},
      {"field number beyond the struct", std::string(kResponseDefinition) + "04ff820400",
       "gob: bad data: field numbers out of bounds"},
      {"extra bytes after a value", "05020001ffff", "gob: extra data after value"},
      {"extra bytes after a definition", "0eff81020102ff820001ff82000000", "extra data in buffer"},
      {"definition of no kind", "03ff8100", "gob: type definition of no kind"},
      {"slice count beyond the message", selfSlice + "04ff820064", "gob: slice count larger than its message"},
      {"nesting too deep", selfSlice + deepStream, "gob: value nested too deeply"},
      {"definitions then nothing", selfSlice, "unexpected EOF"},
  };
  for (const Case& c : cases) {
    auto values = decodeAll(hex(c.stream));
    EXPECT_EQ(values.back().err, c.error) << c.name;
  }
}

TEST(GobDecoder, BoundsTheDecodedTreeAndTheNumberOfDefinitions) {
  // A slice of 300 booleans against a budget of 100 nodes.
  const std::string boolSlice = "0cff81020102ff8200010200" "00";
  // The value announces 300 elements (fe012c is 300 in two bytes), each a single true byte.
  std::string value = "ff8200fe012c";
  for (int i = 0; i < 300; ++i) value += "01";
  std::string length;
  AppendUint(length, value.size() / 2);
  Limits small;
  // 300 elements exceed a budget of 100 nodes, so decoding stops with an error.
  small.maxNodesPerValue = 100;
  auto values = decodeAll(hex(boolSlice + toHex(length) + value), small);
  EXPECT_EQ(values.back().err, "gob: value too large");

  Limits defaults;
  // The default limits take the whole slice.
  values = decodeAll(hex(boolSlice + toHex(length) + value), defaults);
  ASSERT_FALSE(values[0].err) << *values[0].err;
  EXPECT_EQ(values[0].value.elements.size(), 300u);

  // Definitions alone cannot grow the table without bound.
  Limits few;
  few.maxDefinitions = 3;
  std::string many;
  // Five definitions, ids 65 to 69, against a limit of three.
  for (std::int64_t id = 65; id < 70; ++id) {
    std::string body;
    // A definition message starts with the negated id of the type it defines.
    AppendInt(body, -id);
    body += hex("020102");
    AppendInt(body, id);
    body += hex("0001020000");
    AppendUint(many, body.size());
    // Each definition is its own length-prefixed message.
    many += body;
  }
  values = decodeAll(many, few);
  EXPECT_EQ(values.back().err, "gob: too many type definitions");
}

// A struct definition {0 CommonType{1 Id}; 1 Field: `fields` empty fieldTypes}, with
// the name `name`, as one message.
std::string structDefinitionMessage(std::int64_t id, const std::string& name, std::size_t fields) {
  std::string body;
  AppendInt(body, -id);
  body += hex("0301");  // wireType field 2 (StructT), structType field 0 (CommonType)
  body += hex("01");
  AppendString(body, name);
  body += hex("01");
  AppendInt(body, id);
  body += hex("00");  // end of CommonType
  if (fields > 0) {
    body += hex("01");
    AppendUint(body, fields);
    body.append(fields, '\0');  // each fieldType with nothing set
  }
  body += hex("0000");  // end of structType and of wireType
  std::string message;
  // The length prefix counts the body's bytes, as every message needs.
  AppendUint(message, body.size());
  return message + body;
}

// Definitions stay held for the stream's life: what they may make it hold is bounded by
// the bytes of the stream and by the number of fields, whatever the single messages say.
TEST(GobDecoder, BoundsWhatTheDefinitionsOfAStreamHold) {
  struct Case {
    const char* name;
    std::function<std::string()> stream;
    std::function<void(Limits&)> limit;
    const char* error;
  };
  // The first case meets a lowered stream limit with ten definitions of about 1000 bytes each. In
  // the second, each message of about 4000000 bytes stays under the 4194304-byte message limit,
  // but five of them pass 16777216 in total where four would not. The last two reach 40000 fields,
  // once in one definition and once split across two.
  const Case cases[] = {
      {"definitions past the stream's bytes",
       [] {
         std::string s;
         for (std::int64_t id = 65; id < 75; ++id) s += structDefinitionMessage(id, std::string(1000, 'n'), 0);
         return s;
       },
       [](Limits& l) { l.maxStreamBytes = 5000; }, "gob: stream exceeds the limit of 5000 bytes"},
      {"definitions of the default size past the stream's bytes",
       [] {
         std::string s;
         for (std::int64_t id = 65; id < 70; ++id) s += structDefinitionMessage(id, std::string(4000000, 'n'), 0);
         return s;
       },
       [](Limits&) {}, "gob: stream exceeds the limit of 16777216 bytes"},
      {"one definition of too many fields", [] { return structDefinitionMessage(65, "wide", 40000); },
       [](Limits&) {}, "gob: type definitions exceed the limit of 32768 fields"},
      {"definitions of too many fields together",
       [] { return structDefinitionMessage(65, "a", 20000) + structDefinitionMessage(66, "b", 20000); },
       [](Limits&) {}, "gob: type definitions exceed the limit of 32768 fields"},
  };
  for (const Case& c : cases) {
    Limits limits;
    // Each case starts from the default limits and changes only what it names.
    c.limit(limits);
    auto values = decodeAll(c.stream(), limits);
    EXPECT_EQ(values.back().err, c.error) << c.name;
  }

  // Within the bounds, the same definitions are taken.
  const std::string withinBounds = structDefinitionMessage(65, "a", 16000) + structDefinitionMessage(66, "b", 16000) +
                                   hex("03ff8200") + hex("03ff8400");
  auto values = decodeAll(withinBounds);
  // One value of each type, then EOF.
  ASSERT_EQ(values.size(), 3u);
  EXPECT_FALSE(values[0].err) << *values[0].err;
  EXPECT_FALSE(values[1].err) << *values[1].err;
  EXPECT_EQ(values[2].err, "EOF");
}

}  // namespace
}  // namespace gob
