// Decoding side of the host's wire format. Everything the peer sends is checked
// before it is used: counts against the bytes left, nesting against a depth limit,
// the size of the decoded tree against a node budget, and what the stream leaves held
// (its definitions) against budgets of bytes and fields.
#include <bit>

#include "host/gob.h"

namespace gob {
namespace {

// Error texts shared by several checks below.
const char* const kBadUint = "gob: encoded unsigned integer out of range";
const char* const kFieldRange = "gob: bad data: field numbers out of bounds";
const char* const kShortMessage = "gob: decoding past the end of a message";

}  // namespace

// A cursor over one message.
class Decoder::Reader {
 public:
  // Keeps only a view, so the message string must outlive the Reader. In Decode it is the loop's
  // local message.
  explicit Reader(std::string_view message) : data_(message) {}

  std::size_t left() const { return data_.size() - position_; }

  // Mirrors AppendUint. For example, 0xFE 0x01 0x00 reads as 256.
  util::Error readUint(std::uint64_t& value) {
    if (left() == 0) return kShortMessage;
    const auto first = static_cast<unsigned char>(data_[position_++]);
    if (first < 0x80) {
      value = first;
      return std::nullopt;
    }
    const std::size_t count = 256 - first;
    // A first byte from 0x80 to 0xF7 would claim 9 to 128 bytes, which cannot fit a uint64.
    if (count > 8) return kBadUint;
    if (left() < count) return kShortMessage;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | static_cast<unsigned char>(data_[position_++]);
    return std::nullopt;
  }

  util::Error readInt(std::int64_t& value) {
    std::uint64_t bits = 0;
    if (util::Error err = readUint(bits)) return err;
    // Undoes AppendInt's sign bit: 6 reads as 3 and 1 reads as -1.
    value = static_cast<std::int64_t>((bits & 1) ? ~(bits >> 1) : (bits >> 1));
    return std::nullopt;
  }

  util::Error readBytes(std::string& out) {
    std::uint64_t length = 0;
    if (util::Error err = readUint(length)) return err;
    // The length is checked against the bytes left before substr, so it also fits size_t.
    if (length > left()) return "gob: byte string too long for its message";
    out.assign(data_.substr(position_, length));
    position_ += length;
    return std::nullopt;
  }

  // Reads a struct's next field number; false at its end marker.
  util::Error nextField(std::int64_t& fieldNumber, std::size_t fieldCount, bool& more) {
    std::uint64_t delta = 0;
    if (util::Error err = readUint(delta)) return err;
    more = delta != 0;
    if (!more) return std::nullopt;
    // Testing delta > fieldCount first keeps the cast and the sum from overflowing. With
    // fieldCount 2 and number -1, delta 1 gives field 0, delta 2 gives field 1, and delta 3 is
    // rejected. Since the delta is never zero here, field numbers strictly increase and no field
    // is read twice.
    if (delta > fieldCount || fieldNumber + static_cast<std::int64_t>(delta) >= static_cast<std::int64_t>(fieldCount)) {
      return kFieldRange;
    }
    fieldNumber += static_cast<std::int64_t>(delta);
    return std::nullopt;
  }

 private:
  std::string_view data_;
  std::size_t position_ = 0;
};

// Keeps a reference to the source, so the source must outlive the decoder.
Decoder::Decoder(ByteSource& source, Limits limits) : source_(source), limits_(limits) {}

util::Error Decoder::readMessage(std::string& message, bool& cleanEnd) {
  // cleanEnd is set only when the very first byte is missing with "EOF", meaning nothing of a new
  // message arrived.
  cleanEnd = false;
  unsigned char first = 0;
  if (util::Error err = source_.ReadFull(reinterpret_cast<char*>(&first), 1)) {
    cleanEnd = *err == "EOF";
    return err;
  }
  std::uint64_t length = first;
  // The length prefix uses readUint's encoding but is read from the source, because no message
  // buffer exists yet.
  if (first >= 0x80) {
    const std::size_t count = 256 - first;
    if (count > 8) return kBadUint;
    unsigned char bytes[8];
    // Once the first byte has been read, any failure means a cut-off message.
    if (util::Error err = source_.ReadFull(reinterpret_cast<char*>(bytes), count)) return "unexpected EOF";
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | bytes[i];
  }
  // A zero-length message cannot hold the type id that every message starts with.
  if (length == 0) return "gob: empty message";
  if (length > limits_.maxMessageBytes) {
    return "gob: message of " + std::to_string(length) + " bytes exceeds the limit of " +
           std::to_string(limits_.maxMessageBytes);
  }
  // The subtraction form cannot overflow because streamBytes_ never exceeds the limit. With 16 MiB
  // allowed and 10 bytes to spare, an 11-byte message is refused.
  if (length > limits_.maxStreamBytes - streamBytes_) {
    return "gob: stream exceeds the limit of " + std::to_string(limits_.maxStreamBytes) + " bytes";
  }
  // The bytes are counted before the body is read, so a truncated message still uses up budget.
  streamBytes_ += static_cast<std::size_t>(length);
  // The allocation happens only after both limits pass, so a length prefix alone cannot force a
  // huge buffer.
  message.resize(length);
  if (util::Error err = source_.ReadFull(message.data(), length)) return "unexpected EOF";
  return std::nullopt;
}

util::Result<Value> Decoder::Decode() {
  // Local to this call, so the flag covers only the definitions that precede this value.
  bool definitionsSeen = false;
  for (;;) {
    std::string message;
    bool cleanEnd = false;
    if (util::Error err = readMessage(message, cleanEnd)) {
      // Definitions promise a value; running out after them is a truncated stream.
      if (cleanEnd && definitionsSeen) return util::Result<Value>::failure("unexpected EOF");
      return util::Result<Value>::failure(*err);
    }
    Reader reader(message);
    std::int64_t id = 0;
    if (util::Error err = reader.readInt(id)) return util::Result<Value>::failure(*err);
    if (id < 0) {
      // Negating INT64_MIN overflows, so that id is refused before it is negated.
      if (id == INT64_MIN) return util::Result<Value>::failure("gob: bad type id");
      if (util::Error err = readDefinition(-id, reader)) return util::Result<Value>::failure(*err);
      // A definition must use up its whole message.
      if (reader.left() != 0) return util::Result<Value>::failure("extra data in buffer");
      definitionsSeen = true;
      continue;
    }
    util::Result<Value> result;
    // The node budget is per value; definitions read earlier do not count against it.
    nodes_ = 0;
    auto found = types_.find(id);
    // A top-level struct has no leading zero delta, so its own field deltas start right after the
    // id.
    if (found != types_.end() && found->second.kind == TypeDefinition::Kind::Struct) {
      result.err = decodeStruct(found->second, reader, result.value, 0);
    } else {
      // A top-level value of any other type sits behind a zero field delta.
      std::uint64_t delta = 0;
      result.err = reader.readUint(delta);
      if (!result.err && delta != 0) result.err = "gob: corrupted data: non-zero delta for singleton";
      if (!result.err) result.err = decodeValue(id, reader, result.value, 0);
    }
    if (!result.err && reader.left() != 0) result.err = "gob: extra data after value";
    // On failure the caller gets an empty Value, never a partly filled tree.
    if (result.err) result.value = Value{};
    return result;
  }
}

util::Error Decoder::countNodes(std::uint64_t count) {
  // Written as a subtraction so the sum cannot overflow; nodes_ stays at or below the limit.
  if (count > limits_.maxNodesPerValue - nodes_) return "gob: value too large";
  nodes_ += static_cast<std::size_t>(count);
  return std::nullopt;
}

util::Error Decoder::decodeValue(std::int64_t typeId, Reader& reader, Value& out, std::size_t depth) {
  // Depth grows through both this function and decodeStruct. The check on entry bounds the
  // recursion of the two together.
  if (depth > limits_.maxDepth) return "gob: value nested too deeply";
  if (util::Error err = countNodes(1)) return err;
  switch (typeId) {
    case kBoolId: {
      std::uint64_t v = 0;
      out.kind = Value::Kind::Bool;
      util::Error err = reader.readUint(v);
      // Any non-zero value reads as true. A read error is still returned after the kind has been
      // set.
      out.boolean = v != 0;
      return err;
    }
    case kIntId:
      out.kind = Value::Kind::Int;
      return reader.readInt(out.integer);
    case kUintId:
      out.kind = Value::Kind::Uint;
      return reader.readUint(out.unsignedInteger);
    case kFloatId:
    case kComplexId: {
      // A float travels as its IEEE bits with the bytes reversed.
      out.kind = typeId == kFloatId ? Value::Kind::Float : Value::Kind::Complex;
      // A complex value is read as real then imaginary; a float stops after the real part. 1.0 has
      // bits 0x3FF0000000000000, so it travels reversed as the uint 0xF03F, that is 0xFE 0xF0
      // 0x3F.
      for (double* part : {&out.real, &out.imaginary}) {
        std::uint64_t bits = 0;
        if (util::Error err = reader.readUint(bits)) return err;
        *part = std::bit_cast<double>(__builtin_bswap64(bits));
        if (typeId == kFloatId) break;
      }
      return std::nullopt;
    }
    case kBytesId:
    case kStringId:
      out.kind = Value::Kind::Bytes;
      return reader.readBytes(out.bytes);
    case kInterfaceId:
      return "gob: interface values are not supported";
    default:
      break;
  }
  auto found = types_.find(typeId);
  // A type id that was referenced but never defined fails here, at the time a value uses it. A
  // struct field with id 0 fails here too, since ids below 64 are never stored.
  if (found == types_.end()) return "gob: unknown type id " + std::to_string(typeId);
  const TypeDefinition& type = found->second;
  switch (type.kind) {
    case TypeDefinition::Kind::Struct:
      return decodeStruct(type, reader, out, depth + 1);
    case TypeDefinition::Kind::Opaque:
      out.kind = Value::Kind::Opaque;
      return reader.readBytes(out.bytes);
    case TypeDefinition::Kind::Array:
    case TypeDefinition::Kind::Slice: {
      out.kind = Value::Kind::List;
      std::uint64_t count = 0;
      if (util::Error err = reader.readUint(count)) return err;
      // An array carries a count that must equal its defined length.
      if (type.kind == TypeDefinition::Kind::Array && count != static_cast<std::uint64_t>(type.length)) {
        return "gob: length mismatch in decodeArray";
      }
      // Every element takes at least one byte, so the message bounds the count.
      if (count > reader.left()) return "gob: slice count larger than its message";
      // Nodes are counted before the resize, so the allocation is bounded by the node budget as
      // well as by the bytes left.
      if (util::Error err = countNodes(count)) return err;
      out.elements.resize(static_cast<std::size_t>(count));
      for (Value& element : out.elements) {
        if (util::Error err = decodeValue(type.elem, reader, element, depth + 1)) return err;
      }
      return std::nullopt;
    }
    case TypeDefinition::Kind::Map: {
      out.kind = Value::Kind::Map;
      std::uint64_t count = 0;
      if (util::Error err = reader.readUint(count)) return err;
      // Each entry needs at least one byte for its key and one for its value, hence half of what
      // is left.
      if (count > reader.left() / 2) return "gob: map count larger than its message";
      if (util::Error err = countNodes(count)) return err;
      out.entries.resize(static_cast<std::size_t>(count));
      for (Value::Entry& entry : out.entries) {
        if (util::Error err = decodeValue(type.key, reader, entry.key, depth + 1)) return err;
        if (util::Error err = decodeValue(type.elem, reader, entry.value, depth + 1)) return err;
      }
      return std::nullopt;
    }
  }
  // Reached only by a kind value outside the listed ones.
  return "gob: unknown type id " + std::to_string(typeId);
}

util::Error Decoder::decodeStruct(const TypeDefinition& type, Reader& reader, Value& out, std::size_t depth) {
  if (depth > limits_.maxDepth) return "gob: value nested too deeply";
  out.kind = Value::Kind::Struct;
  // Starts at -1 so that a first delta of 1 selects field 0.
  std::int64_t fieldNumber = -1;
  for (;;) {
    bool more = false;
    if (util::Error err = reader.nextField(fieldNumber, type.fields.size(), more)) return err;
    if (!more) return std::nullopt;
    // nextField keeps fieldNumber below fields.size(), so this index is in range.
    const TypeDefinition::FieldType& field = type.fields[static_cast<std::size_t>(fieldNumber)];
    // The field name comes from the stream's definition. Fields appear in the order they arrived,
    // and each at most once.
    out.fields.push_back(Value::Field{field.name, Value{}});
    if (util::Error err = decodeValue(field.id, reader, out.fields.back().value, depth + 1)) return err;
  }
}

// The CommonType part of a definition: {0 Name string; 1 Id int}.
util::Error Decoder::readCommonType(Reader& reader, TypeDefinition& definition) {
  std::int64_t field = -1;
  for (;;) {
    bool more = false;
    // CommonType has two fields: 0 is the name and 1 is the id.
    if (util::Error err = reader.nextField(field, 2, more)) return err;
    if (!more) return std::nullopt;
    if (field == 0) {
      if (util::Error err = reader.readBytes(definition.name)) return err;
    } else {
      std::int64_t ownId = 0;  // repeats the message's id; the message's id is what counts
      if (util::Error err = reader.readInt(ownId)) return err;
    }
  }
}

// One kind of definition: its CommonType (field 0), then the struct's field list
// (field 1), or the type ids and length: Elem and Len of an array, Elem of a slice,
// Key and Elem of a map.
util::Error Decoder::readKind(Reader& reader, TypeDefinition& definition, std::size_t fieldCount) {
  std::int64_t field = -1;
  for (;;) {
    bool more = false;
    if (util::Error err = reader.nextField(field, fieldCount, more)) return err;
    if (!more) return std::nullopt;
    // Field 0 of every kind is its CommonType.
    if (field == 0) {
      if (util::Error err = readCommonType(reader, definition)) return err;
      continue;
    }
    if (definition.kind == TypeDefinition::Kind::Struct) {
      // Field []fieldType: each {0 Name string; 1 Id int}.
      std::uint64_t count = 0;
      if (util::Error err = reader.readUint(count)) return err;
      // Each fieldType element takes at least its end byte, so the bytes left bound the count.
      if (count > reader.left()) return "gob: field count larger than its message";
      // The field budget spans every definition on the stream, not just this one.
      if (count > limits_.maxDefinitionFields - definitionFields_) {
        return "gob: type definitions exceed the limit of " + std::to_string(limits_.maxDefinitionFields) + " fields";
      }
      definitionFields_ += static_cast<std::size_t>(count);
      // Fields start with an empty name and id 0. A field the sender leaves without an id fails
      // later as unknown type id 0.
      definition.fields.assign(static_cast<std::size_t>(count), {});
      for (TypeDefinition::FieldType& f : definition.fields) {
        std::int64_t inner = -1;
        for (;;) {
          bool innerMore = false;
          if (util::Error err = reader.nextField(inner, 2, innerMore)) return err;
          if (!innerMore) break;
          // Inner field 0 is the field's name and field 1 is its type id.
          util::Error err = inner == 0 ? reader.readBytes(f.name) : reader.readInt(f.id);
          if (err) return err;
        }
      }
      continue;
    }
    std::int64_t value = 0;
    if (util::Error err = reader.readInt(value)) return err;
    const bool isMap = definition.kind == TypeDefinition::Kind::Map;
    // Field 1 is Elem for an array or slice and Key for a map. Field 2 is a map's Elem or an
    // array's Len. A slice's fieldCount of 2 keeps field 2 from reaching this point for a slice.
    if (field == 1) {
      (isMap ? definition.key : definition.elem) = value;
    } else if (isMap) {
      definition.elem = value;
    } else {
      definition.length = value;
    }
  }
}

util::Error Decoder::readDefinition(std::int64_t id, Reader& reader) {
  // Ids below 64 and ids already defined are refused with the same message.
  if (id < kFirstUserId || types_.count(id) != 0) return "gob: duplicate type received";
  if (types_.size() >= limits_.maxDefinitions) return "gob: too many type definitions";

  // wireType: exactly one of ArrayT, SliceT, StructT, MapT, or one of the three
  // encoder kinds, whose values are opaque byte strings.
  TypeDefinition definition;
  std::int64_t field = -1;
  bool seen = false;
  for (;;) {
    bool more = false;
    // wireType has seven fields: 0 array, 1 slice, 2 struct, 3 map, and 4 to 6 the encoder kinds,
    // which are stored as Opaque.
    if (util::Error err = reader.nextField(field, 7, more)) return err;
    if (!more) break;
    // A second kind field in one definition is refused.
    if (seen) return "gob: type definition of more than one kind";
    seen = true;
    // A fieldCount of 1 lets an opaque kind carry only its CommonType.
    std::size_t fieldCount = 1;
    switch (field) {
      case 0:
        definition.kind = TypeDefinition::Kind::Array;
        fieldCount = 3;
        break;
      case 1:
        definition.kind = TypeDefinition::Kind::Slice;
        fieldCount = 2;
        break;
      case 2:
        definition.kind = TypeDefinition::Kind::Struct;
        fieldCount = 2;
        break;
      case 3:
        definition.kind = TypeDefinition::Kind::Map;
        fieldCount = 3;
        break;
      default:
        definition.kind = TypeDefinition::Kind::Opaque;
        break;
    }
    if (util::Error err = readKind(reader, definition, fieldCount)) return err;
  }
  if (!seen) return "gob: type definition of no kind";
  // An array of length 0 is accepted; only a negative length is refused.
  if (definition.kind == TypeDefinition::Kind::Array && definition.length < 0) return "gob: negative array length";
  // The definition is stored only after every check passes. The byte and field budgets it used are
  // kept even when a later check fails.
  types_.emplace(id, std::move(definition));
  return std::nullopt;
}

}  // namespace gob
