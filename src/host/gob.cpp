// Encoding side of the host's wire format, plus the small pieces both sides share.
#include "host/gob.h"

#include <cstring>

namespace gob {
namespace {

// Writes the (field-number delta, value) pairs of one struct value.
class StructWriter {
 public:
  // Holds a reference to the caller's buffer, so nested writers built on the same string append in
  // call order. An inner struct's bytes therefore land right after the field delta that the outer
  // writer just wrote.
  explicit StructWriter(std::string& out) : out_(out) {}
  // Starts field `number`; fields must come in increasing order.
  std::string& field(int number) {
    // The delta counts from the last field written, and last_ starts at -1. Writing fields 0 and
    // then 3 gives deltas 1 and 3. A field that is left out only widens the next delta. A number
    // not above last_ would give a zero or wrapped delta.
    AppendUint(out_, static_cast<std::uint64_t>(number - last_));
    last_ = number;
    return out_;
  }
  // A zero delta is the struct's end marker. The decoder's nextField stops there.
  void end() { out_.push_back('\0'); }

 private:
  std::string& out_;
  int last_ = -1;
};

// wireType field numbers of the three kinds of definition we send.
constexpr int kSliceDefinition = 1;
constexpr int kStructDefinition = 2;
constexpr int kMapDefinition = 3;

// The CommonType part shared by every definition: {Name string; Id int}.
void appendCommonType(std::string& out, std::string_view name, std::int64_t id) {
  StructWriter common(out);
  // An empty name is left out like any zero value, and the receiver then keeps an empty name. The
  // id is always sent.
  if (!name.empty()) AppendString(common.field(0), name);
  AppendInt(common.field(1), id);
  common.end();
}

struct FieldSpec {
  std::string_view name;
  std::int64_t typeId;
};

// A definition message starts with the negated type id and then holds a wireType struct. Its field
// 2 (StructT) holds CommonType as field 0 and the field list as field 1.
std::string structDefinition(std::int64_t id, std::string_view name, std::initializer_list<FieldSpec> fields) {
  std::string body;
  AppendInt(body, -id);
  StructWriter wire(body);
  StructWriter structType(wire.field(kStructDefinition));
  appendCommonType(structType.field(0), name, id);
  // The field list is a slice: a count, then each element with no field delta in front of it.
  AppendUint(structType.field(1), fields.size());
  for (const FieldSpec& f : fields) {
    // Each fieldType element gets its own writer with a fresh delta counter. Because all writers
    // share body, the element lands after the count.
    StructWriter fieldType(body);
    AppendString(fieldType.field(0), f.name);
    AppendInt(fieldType.field(1), f.typeId);
    fieldType.end();
  }
  structType.end();
  wire.end();
  return body;
}

std::string sliceDefinition(std::int64_t id, std::string_view name, std::int64_t elem) {
  std::string body;
  AppendInt(body, -id);
  StructWriter wire(body);
  StructWriter sliceType(wire.field(kSliceDefinition));
  // A slice definition's field 1 is the element's type id.
  appendCommonType(sliceType.field(0), name, id);
  AppendInt(sliceType.field(1), elem);
  sliceType.end();
  wire.end();
  return body;
}

std::string mapDefinition(std::int64_t id, std::string_view name, std::int64_t key, std::int64_t elem) {
  std::string body;
  AppendInt(body, -id);
  StructWriter wire(body);
  StructWriter mapType(wire.field(kMapDefinition));
  appendCommonType(mapType.field(0), name, id);
  // A map definition's Key is field 1 and its Elem is field 2.
  AppendInt(mapType.field(1), key);
  AppendInt(mapType.field(2), elem);
  mapType.end();
  wire.end();
  return body;
}

// A VersionType value: zero parts are left out, the struct itself is always sent.
void appendVersion(std::string& out, const plugin::VersionType& version) {
  StructWriter v(out);
  if (version.Major != 0) AppendInt(v.field(0), version.Major);
  if (version.Minor != 0) AppendInt(v.field(1), version.Minor);
  if (version.Build != 0) AppendInt(v.field(2), version.Build);
  v.end();
}

void appendUsage(std::string& out, const plugin::Usage& usage) {
  StructWriter u(out);
  if (!usage.Usage.empty()) AppendString(u.field(0), usage.Usage);
  if (!usage.Options.empty()) {
    std::string& options = u.field(1);
    // A map is sent as a count, then key and value strings in pairs, with no field deltas between
    // entries.
    AppendUint(options, usage.Options.size());
    for (const auto& [label, help] : usage.Options) {
      AppendString(options, label);
      AppendString(options, help);
    }
  }
  u.end();
}

void appendCommand(std::string& out, const plugin::Command& command) {
  StructWriter c(out);
  if (!command.Name.empty()) AppendString(c.field(0), command.Name);
  if (!command.Alias.empty()) AppendString(c.field(1), command.Alias);
  if (!command.HelpText.empty()) AppendString(c.field(2), command.HelpText);
  // UsageDetails is written even when empty. It then costs only its delta and the end byte.
  appendUsage(c.field(3), command.UsageDetails);
  c.end();
}

}  // namespace

void AppendUint(std::string& out, std::uint64_t value) {
  // A value below 0x80 is its own single byte, for example 5 becomes 0x05.
  if (value < 0x80) {
    out.push_back(static_cast<char>(value));
    return;
  }
  // Collects the bytes low first, then writes them high first. For 256 the bytes are {0x00, 0x01}
  // and the count is 2, giving 0xFE 0x01 0x00. No uint64 needs more than 8 bytes.
  unsigned char bytes[8];
  int count = 0;
  for (std::uint64_t v = value; v != 0; v >>= 8) bytes[count++] = static_cast<unsigned char>(v & 0xFF);
  // The length byte is the negated byte count.
  out.push_back(static_cast<char>(256 - count));
  while (count > 0) out.push_back(static_cast<char>(bytes[--count]));
}

void AppendInt(std::string& out, std::int64_t value) {
  const std::uint64_t bits = static_cast<std::uint64_t>(value);
  // Bit 0 carries the sign and the rest carries the magnitude (negatives complemented). 3 becomes
  // 6, -1 becomes 1, and -65 becomes 129, which is written as 0xFF 0x81.
  AppendUint(out, value < 0 ? (~bits << 1) | 1 : bits << 1);
}

void AppendString(std::string& out, std::string_view value) {
  // A byte count followed by the raw bytes, with no terminator.
  AppendUint(out, value.size());
  out.append(value);
}

void Encoder::appendMessage(const std::string& body) {
  // Every message is framed by its byte length, which the decoder's readMessage reads first.
  AppendUint(out_, body.size());
  out_ += body;
}

void Encoder::EncodeRequestHeader(std::string_view serviceMethod, std::uint64_t seq) {
  // The Request definition is sent with the first header only. Later headers reuse the id kept in
  // requestId_ for the rest of the stream.
  if (!requestId_) {
    requestId_ = allocateId();
    appendMessage(structDefinition(*requestId_, "Request", {{"ServiceMethod", kStringId}, {"Seq", kUintId}}));
  }
  std::string body;
  // A non-negative id marks a value message rather than a definition.
  AppendInt(body, *requestId_);
  StructWriter header(body);
  // An empty method and a zero seq are left out. For "" and 0 the header is just the end byte.
  if (!serviceMethod.empty()) AppendString(header.field(0), serviceMethod);
  if (seq != 0) AppendUint(header.field(1), seq);
  header.end();
  appendMessage(body);
}

void Encoder::EncodeString(std::string_view value) {
  std::string body;
  AppendInt(body, kStringId);
  body.push_back('\0');  // a top-level non-struct value carries a zero field delta
  AppendString(body, value);
  appendMessage(body);
}

void Encoder::EncodePluginMetadata(const plugin::PluginMetadata& metadata) {
  if (!metadataIds_) {
    // Allocated and sent in the order Go's own encoder uses, so a Go peer sees the
    // very bytes a Go plug-in would send.
    MetadataIds ids{};
    // Ids come from the same counter as the request id. If a header was encoded first (id 65),
    // these ids run from 66 to 71.
    ids.metadata = allocateId();
    ids.version = allocateId();
    ids.command = allocateId();
    ids.usage = allocateId();
    ids.options = allocateId();
    ids.commands = allocateId();
    // The record refers to ids whose definitions follow it in the stream. The decoder here
    // resolves a type id only when it decodes a value, so this order works.
    appendMessage(structDefinition(ids.metadata, "PluginMetadata",
                                   {{"Name", kStringId},
                                    {"Version", ids.version},
                                    {"LibraryVersion", ids.version},
                                    {"MinCliVersion", ids.version},
                                    {"Commands", ids.commands}}));
    appendMessage(structDefinition(ids.version, "VersionType", {{"Major", kIntId}, {"Minor", kIntId}, {"Build", kIntId}}));
    appendMessage(sliceDefinition(ids.commands, "[]plugin.Command", ids.command));
    appendMessage(structDefinition(
        ids.command, "Command",
        {{"Name", kStringId}, {"Alias", kStringId}, {"HelpText", kStringId}, {"UsageDetails", ids.usage}}));
    appendMessage(structDefinition(ids.usage, "Usage", {{"Usage", kStringId}, {"Options", ids.options}}));
    appendMessage(mapDefinition(ids.options, "map[string]string", kStringId, kStringId));
    metadataIds_ = ids;
  }

  std::string body;
  AppendInt(body, metadataIds_->metadata);
  StructWriter record(body);
  if (!metadata.Name.empty()) AppendString(record.field(0), metadata.Name);
  appendVersion(record.field(1), metadata.Version);
  // LibraryVersion is always a zero VersionType, sent as its end byte alone.
  appendVersion(record.field(2), plugin::VersionType{});
  appendVersion(record.field(3), metadata.MinCliVersion);
  // An empty command list is left out. Otherwise it is a count followed by each Command struct,
  // with no element deltas.
  if (!metadata.Commands.empty()) {
    std::string& commands = record.field(4);
    AppendUint(commands, metadata.Commands.size());
    for (const plugin::Command& command : metadata.Commands) appendCommand(commands, command);
  }
  record.end();
  appendMessage(body);
}

const Value* Value::Find(std::string_view name) const {
  // A value of any non-struct kind has no fields, so nullptr. Otherwise this is a linear scan that
  // returns the first field with the name.
  if (kind != Kind::Struct) return nullptr;
  for (const Field& f : fields) {
    if (f.name == name) return &f.value;
  }
  return nullptr;
}

util::Error StringSource::ReadFull(char* data, std::size_t size) {
  // position_ never passes data_.size(), so this subtraction cannot wrap. A read of zero bytes
  // always succeeds.
  const std::size_t available = data_.size() - position_;
  if (available < size) {
    // A short read consumes what is left, so the next read reports "EOF".
    position_ = data_.size();
    return available == 0 ? "EOF" : "unexpected EOF";
  }
  std::memcpy(data, data_.data() + position_, size);
  position_ += size;
  return std::nullopt;
}

}  // namespace gob
