// The field-table decoder: RapidJSON reads the syntax (SAX events, numbers handed over
// as their text) and this handler routes each value to its field.
#include "json/decoder.h"

#include <charconv>
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_map>

#include <rapidjson/reader.h>

#include "json/key_match.h"
#include "json/reader_input.h"
#include "json/syntax_error.h"
#include "json/utf8.h"

namespace json {
namespace {

// Nesting deeper than this is refused before it can exhaust any stack.
constexpr std::size_t kMaxDepth = 10000;

// Room for the reader's stack, never a null pointer, which the reader would write
// through: when memory runs out, what operator new does (the new-handler, or
// std::bad_alloc), so that it fails as every other allocation of the program does.
// Kept out of line, as the C library's realloc would be, so that the reader's own code
// stays as small as with its default allocator.
[[gnu::noinline]] void* reallocOrFail(void* block, std::size_t size) {
  for (;;) {
    if (void* moved = std::realloc(block, size)) return moved;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

// The reader's own stack, which grows with the longest text of an answer.
class StackAllocator {
 public:
  // Part of the shape of a RapidJSON allocator, though only its documents read it.
  [[maybe_unused]] static const bool kNeedFree = true;
  void* Malloc(std::size_t size) { return size != 0 ? reallocOrFail(nullptr, size) : nullptr; }
  void* Realloc(void* original, std::size_t, std::size_t newSize) {
    if (newSize == 0) {
      Free(original);
      return nullptr;
    }
    return reallocOrFail(original, newSize);
  }
  static void Free(void* block) { std::free(block); }
};

// A read-only stream over a text of known length (RapidJSON's own string stream stops
// at the first NUL and needs one at the end).
class ViewStream {
 public:
  using Ch = char;
  explicit ViewStream(std::string_view text) : begin_(text.data()), cur_(text.data()), end_(text.data() + text.size()) {}
  Ch Peek() const { return cur_ == end_ ? '\0' : *cur_; }
  Ch Take() { return cur_ == end_ ? '\0' : *cur_++; }
  std::size_t Tell() const { return static_cast<std::size_t>(cur_ - begin_); }
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

 private:
  const char* begin_;
  const char* cur_;
  const char* end_;
};

enum class SlotKind : std::uint8_t { Skip, Text, Int32, Bool, TextList, Record, RecordList, RecordMap };

// Where the next value goes, and what to call it in an error text.
struct Slot {
  SlotKind kind = SlotKind::Skip;
  void* target = nullptr;
  const RecordTable* table = nullptr;  // Record, RecordList, RecordMap: the record's table
  const ListOps* list = nullptr;       // RecordList, RecordMap
  const RecordTable* owner = nullptr;  // the record holding the field (none at the top)
  std::string_view key;
};

// One open container that is being decoded (skipped containers are only counted).
struct Frame {
  Slot container;  // the slot the container fills
  Slot next;       // Record, RecordMap: the slot chosen by the last key
};

SlotKind slotKindOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::Text: return SlotKind::Text;
    case FieldKind::Int32: return SlotKind::Int32;
    case FieldKind::Bool: return SlotKind::Bool;
    case FieldKind::TextList: return SlotKind::TextList;
    case FieldKind::Record: return SlotKind::Record;
    case FieldKind::RecordList: return SlotKind::RecordList;
  }
  return SlotKind::Skip;
}

std::string typeName(const Slot& slot) {
  switch (slot.kind) {
    case SlotKind::Text: return "string";
    case SlotKind::Int32: return "int32";
    case SlotKind::Bool: return "bool";
    case SlotKind::TextList: return "[]string";
    case SlotKind::Record: return std::string(slot.table->name);
    case SlotKind::RecordList: return "[]" + std::string(slot.table->name);
    case SlotKind::RecordMap: return "map[string]" + std::string(slot.table->name);
    case SlotKind::Skip: break;
  }
  return "value";
}

// A JSON number's text as an int32, if it is an integer without fraction or exponent
// within range.
bool parseInt32(std::string_view text, std::int32_t& value) {
  std::int64_t wide = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), wide);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (wide < INT32_MIN || wide > INT32_MAX) return false;
  value = static_cast<std::int32_t>(wide);
  return true;
}

class Handler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Handler> {
 public:
  Handler(Slot root, std::string_view body, const ViewStream& stream) : root_(root), body_(body), stream_(stream) {}

  bool depthExceeded() const { return depthExceeded_; }
  util::Error takeError() { return stopError_ ? std::move(stopError_) : std::move(firstError_); }

  bool Null() {
    if (skipping()) return true;
    Slot slot = takeSlot();
    if (slot.kind == SlotKind::TextList) static_cast<std::vector<std::string>*>(slot.target)->clear();
    if (slot.kind == SlotKind::RecordList) slot.list->clear(slot.target);
    return true;
  }

  bool Bool(bool b) {
    if (skipping()) return true;
    Slot slot = takeSlot();
    if (slot.kind == SlotKind::Bool) {
      *static_cast<bool*>(slot.target) = b;
    } else if (slot.kind != SlotKind::Skip) {
      typeError("bool", slot);
    }
    return true;
  }

  bool RawNumber(const char*, rapidjson::SizeType length, bool) {
    if (skipping()) return true;
    Slot slot = takeSlot();
    if (slot.kind == SlotKind::Skip) return true;
    // Quoted from the body itself: the reader may have seen a stand-in (reader_input.h).
    const std::string_view text = body_.substr(stream_.Tell() - length, length);
    if (slot.kind == SlotKind::Int32) {
      if (!parseInt32(text, *static_cast<std::int32_t*>(slot.target))) typeError("number " + std::string(text), slot);
    } else if (slot.kind == SlotKind::Text || slot.kind == SlotKind::Bool) {
      // A number for a text or a boolean ends the decoding: what came before stays.
      stop(message("number", slot));
    } else {
      typeError("number", slot);
    }
    return true;
  }

  bool String(const char* str, rapidjson::SizeType length, bool) {
    if (skipping()) return true;
    Slot slot = takeSlot();
    if (slot.kind == SlotKind::Text) {
      const std::string_view text(str, length);
      auto& target = *static_cast<std::string*>(slot.target);
      if (IsValidUtf8(text)) {
        target.assign(text);
      } else {
        target = SanitizeUtf8(text);
      }
    } else if (slot.kind != SlotKind::Skip) {
      typeError("string", slot);
    }
    return true;
  }

  bool StartObject() {
    if (!enter()) return false;
    if (skipping()) {
      ++skipDepth_;
      return true;
    }
    Slot slot = takeSlot();
    if (slot.kind == SlotKind::Record || slot.kind == SlotKind::RecordMap) {
      frames_.push_back(Frame{slot, Slot{}});
      return true;
    }
    if (slot.kind != SlotKind::Skip) typeError("object", slot);
    skipDepth_ = 1;
    return true;
  }

  bool Key(const char* str, rapidjson::SizeType length, bool) {
    if (skipping()) return true;
    Frame& frame = frames_.back();
    const std::string_view key(str, length);
    if (frame.container.kind == SlotKind::RecordMap) {
      frame.next = mapMemberSlot(frame.container, key);
      return true;
    }
    const RecordTable& table = *frame.container.table;
    const Field* field = MatchField(table, key);
    if (field == nullptr) {
      frame.next = Slot{};
      return true;
    }
    frame.next = Slot{slotKindOf(field->kind), field->locate(frame.container.target), field->table, field->list,
                      &table, field->key};
    return true;
  }

  bool EndObject(rapidjson::SizeType) { return leave(); }

  bool StartArray() {
    if (!enter()) return false;
    if (skipping()) {
      ++skipDepth_;
      return true;
    }
    Slot slot = takeSlot();
    if (slot.kind == SlotKind::TextList) {
      static_cast<std::vector<std::string>*>(slot.target)->clear();
      frames_.push_back(Frame{slot, Slot{}});
      return true;
    }
    if (slot.kind == SlotKind::RecordList) {
      slot.list->clear(slot.target);
      frames_.push_back(Frame{slot, Slot{}});
      return true;
    }
    if (slot.kind != SlotKind::Skip) typeError("array", slot);
    skipDepth_ = 1;
    return true;
  }

  bool EndArray(rapidjson::SizeType) { return leave(); }

 private:
  bool skipping() const { return skipDepth_ > 0 || stopped_; }

  bool enter() {
    if (++depth_ > kMaxDepth) {
      depthExceeded_ = true;
      return false;
    }
    return true;
  }

  bool leave() {
    --depth_;
    if (skipDepth_ > 0) {
      --skipDepth_;
    } else if (!frames_.empty()) {
      frames_.pop_back();
    }
    return true;
  }

  // The slot the next value fills, consuming it.
  Slot takeSlot() {
    if (frames_.empty()) {
      Slot slot = root_;
      root_ = Slot{};
      return slot;
    }
    Frame& frame = frames_.back();
    switch (frame.container.kind) {
      case SlotKind::TextList: {
        auto& list = *static_cast<std::vector<std::string>*>(frame.container.target);
        Slot slot = frame.container;
        slot.kind = SlotKind::Text;
        slot.target = &list.emplace_back();
        return slot;
      }
      case SlotKind::RecordList: {
        Slot slot = frame.container;
        slot.kind = SlotKind::Record;
        slot.target = frame.container.list->append(frame.container.target);
        return slot;
      }
      default: {
        Slot slot = frame.next;
        frame.next = Slot{};
        return slot;
      }
    }
  }

  // A member of the list answer: a fresh record per distinct name.
  Slot mapMemberSlot(const Slot& map, std::string_view name) {
    auto [it, inserted] = memberIndex_.try_emplace(std::string(name), memberCount_);
    void* record = nullptr;
    if (inserted) {
      record = map.list->append(map.target);
      ++memberCount_;
    } else {
      record = map.list->at(map.target, it->second);
      map.table->reset(record);
    }
    return Slot{SlotKind::Record, record, map.table, nullptr, map.table, {}};
  }

  // Inside a member of the list answer, errors are not reported.
  bool insideMapMember() const { return !frames_.empty() && frames_.front().container.kind == SlotKind::RecordMap; }

  std::string message(const std::string& what, const Slot& slot) const {
    std::string text = "json: cannot unmarshal " + what + " into ";
    if (slot.owner != nullptr && !slot.key.empty()) {
      text += "field " + std::string(slot.owner->name) + "." + std::string(slot.key);
    } else {
      text += "value";
    }
    return text + " of type " + typeName(slot);
  }

  void typeError(const std::string& what, const Slot& slot) {
    if (insideMapMember() || firstError_) return;
    firstError_ = message(what, slot);
  }

  void stop(std::string text) {
    if (insideMapMember()) {
      // Only this member ends: skip what is left of it.
      skipDepth_ = frames_.size() - 1;
      frames_.resize(1);
      return;
    }
    stopError_ = std::move(text);
    stopped_ = true;
    frames_.clear();
  }

  Slot root_;
  std::string_view body_;
  const ViewStream& stream_;
  std::vector<Frame> frames_;
  std::size_t skipDepth_ = 0;
  std::size_t depth_ = 0;
  bool depthExceeded_ = false;
  bool stopped_ = false;
  util::Error stopError_;
  util::Error firstError_;
  std::unordered_map<std::string, std::size_t> memberIndex_;
  std::size_t memberCount_ = 0;
};

DecodeOutcome decode(std::string_view body, Slot root) {
  const ReaderInput input(body);
  ViewStream stream(input.text());
  Handler handler(root, body, stream);
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, StackAllocator> reader;
  constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, handler);
  DecodeOutcome outcome;
  if (handler.depthExceeded()) {
    outcome.error = std::string(kMaxDepthError);
  } else if (result.IsError()) {
    outcome.error = SyntaxErrorText(result.Code(), result.Offset(), body);
  } else if (input.cutAtNul()) {
    outcome.error = TrailingNulErrorText();
  } else {
    outcome.wellFormed = true;
    outcome.error = handler.takeError();
  }
  return outcome;
}

}  // namespace

DecodeOutcome DecodeInto(std::string_view body, const RecordTable& table, void* record) {
  return decode(body, Slot{SlotKind::Record, record, &table, nullptr, nullptr, {}});
}

DecodeOutcome DecodeRecordMapInto(std::string_view body, const RecordTable& table, const ListOps& list,
                                  void* records) {
  list.clear(records);
  return decode(body, Slot{SlotKind::RecordMap, records, &table, &list, nullptr, {}});
}

}  // namespace json
