#pragma once
// The host's wire encoding (Go's encoding/gob): an encoder for the few values the
// plug-in sends, and a generic decoder that learns the sender's type definitions
// from the stream and decodes values into a small tree looked up by field name.
// One Encoder and one Decoder belong to one direction of one connection.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/plugin.h"
#include "util/result.h"

namespace gob {

// Ids every gob stream knows without a definition.
inline constexpr std::int64_t kBoolId = 1;
inline constexpr std::int64_t kIntId = 2;
inline constexpr std::int64_t kUintId = 3;
inline constexpr std::int64_t kFloatId = 4;
inline constexpr std::int64_t kBytesId = 5;
inline constexpr std::int64_t kStringId = 6;
inline constexpr std::int64_t kComplexId = 7;
inline constexpr std::int64_t kInterfaceId = 8;
// Ids below this one are never defined on the wire.
inline constexpr std::int64_t kFirstUserId = 64;

// Low-level writers: append one encoded item to `out`.
void AppendUint(std::string& out, std::uint64_t value);
void AppendInt(std::string& out, std::int64_t value);
void AppendString(std::string& out, std::string_view value);

// Writes the values of one outgoing stream. Type ids are allocated by this sender,
// from 65 in order of first use, and each definition is sent once per stream.
class Encoder {
 public:
  // The net/rpc request header {ServiceMethod string; Seq uint}.
  void EncodeRequestHeader(std::string_view serviceMethod, std::uint64_t seq);
  // A top-level string value (sent even when empty).
  void EncodeString(std::string_view value);
  // The metadata record, with its type definitions on first use. LibraryVersion
  // travels as zero: the host reads a zero version as "not given".
  void EncodePluginMetadata(const plugin::PluginMetadata& metadata);

  // Everything encoded so far, ready for one write.
  const std::string& Bytes() const { return out_; }

 private:
  struct MetadataIds {
    std::int64_t metadata, version, command, usage, options, commands;
  };
  std::int64_t allocateId() { return nextId_++; }
  void appendMessage(const std::string& body);

  std::string out_;
  std::int64_t nextId_ = 65;
  std::optional<std::int64_t> requestId_;
  std::optional<MetadataIds> metadataIds_;
};

// A decoded value. Structs keep their fields by name in the order received; fields
// the sender left out (zero values) are simply absent.
struct Value {
  enum class Kind { Bool, Int, Uint, Float, Complex, Bytes, Struct, List, Map, Opaque };
  struct Field;
  struct Entry;

  Kind kind = Kind::Struct;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsignedInteger = 0;
  double real = 0;
  double imaginary = 0;
  std::string bytes;              // Bytes (strings and []byte) and Opaque
  std::vector<Field> fields;      // Struct
  std::vector<Value> elements;    // List (slices and arrays)
  std::vector<Entry> entries;     // Map

  // The struct field of that name, or nullptr.
  const Value* Find(std::string_view name) const;
  // The text of a Bytes value; empty for any other kind.
  std::string_view Text() const { return kind == Kind::Bytes ? std::string_view(bytes) : std::string_view(); }
};

struct Value::Field {
  std::string name;
  Value value;
};

struct Value::Entry {
  Value key;
  Value value;
};

// Where a decoder reads its bytes from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `data` with exactly `size` bytes. At the end of the input the error is
  // "EOF" when nothing was read and "unexpected EOF" when only part was.
  virtual util::Error ReadFull(char* data, std::size_t size) = 0;
};

// Reads from bytes held in memory.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string data) : data_(std::move(data)) {}
  util::Error ReadFull(char* data, std::size_t size) override;

 private:
  std::string data_;
  std::size_t position_ = 0;
};

// Bounds that keep a hostile or broken peer from exhausting memory or stack. A host's
// reply takes a few hundred bytes, a handful of definitions and a few dozen fields.
struct Limits {
  std::size_t maxMessageBytes = std::size_t{1} << 22;
  // Everything one stream may send: definitions are kept for the stream's life, so
  // without it a peer could send definitions (names, fields) until memory runs out.
  std::size_t maxStreamBytes = std::size_t{1} << 24;
  std::size_t maxDefinitions = 1024;
  // The struct fields of all definitions together: each costs far more memory held
  // than the byte it may take on the wire.
  std::size_t maxDefinitionFields = std::size_t{1} << 15;
  std::size_t maxDepth = 64;
  std::size_t maxNodesPerValue = std::size_t{1} << 15;
};

// A type the sender defined on this stream.
struct TypeDefinition {
  enum class Kind { Array, Slice, Struct, Map, Opaque };
  struct FieldType {
    std::string name;
    std::int64_t id = 0;
  };
  Kind kind = Kind::Struct;
  std::string name;  // descriptive only
  std::int64_t elem = 0;
  std::int64_t key = 0;
  std::int64_t length = 0;
  std::vector<FieldType> fields;
};

// Reads the values of one incoming stream.
class Decoder {
 public:
  explicit Decoder(ByteSource& source, Limits limits = {});
  // Reads type definitions as they come and then one value.
  util::Result<Value> Decode();

 private:
  class Reader;
  static util::Error readCommonType(Reader& reader, TypeDefinition& definition);
  util::Error readKind(Reader& reader, TypeDefinition& definition, std::size_t fieldCount);
  util::Error readMessage(std::string& message, bool& cleanEnd);
  util::Error readDefinition(std::int64_t id, Reader& reader);
  util::Error decodeValue(std::int64_t typeId, Reader& reader, Value& out, std::size_t depth);
  util::Error decodeStruct(const TypeDefinition& type, Reader& reader, Value& out, std::size_t depth);
  util::Error countNodes(std::uint64_t count);

  ByteSource& source_;
  Limits limits_;
  std::unordered_map<std::int64_t, TypeDefinition> types_;
  std::size_t streamBytes_ = 0;
  std::size_t definitionFields_ = 0;
  std::size_t nodes_ = 0;
};

}  // namespace gob
