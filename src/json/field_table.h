#pragma once
// Field tables: each record type the decoder fills is described once, as its fields in
// declaration order with their JSON keys, and the generic decoder works from that.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace json {

enum class FieldKind : std::uint8_t { Text, Int32, Bool, TextList, Record, RecordList };

struct RecordTable;

// What the decoder needs to fill a std::vector of records without knowing their type.
struct ListOps {
  void (*clear)(void* list);
  void* (*append)(void* list);  // appends an empty record and returns it
  void* (*at)(void* list, std::size_t index);
};

struct Field {
  std::string_view key;
  FieldKind kind;
  void* (*locate)(void* record);       // the field inside a record of the table's type
  const RecordTable* table = nullptr;  // Record, RecordList: the nested record's table
  const ListOps* list = nullptr;       // RecordList
};

struct RecordTable {
  std::string_view name;  // the record's type name, for error texts
  std::span<const Field> fields;
  void (*reset)(void* record);  // makes the record empty
};

namespace detail {

template <typename M>
struct MemberPointer;
template <typename C, typename T>
struct MemberPointer<T C::*> {
  using Class = C;
  using Type = T;
};

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {
  using Element = T;
};

template <auto Member>
void* locate(void* record) {
  using Class = typename MemberPointer<decltype(Member)>::Class;
  return &(static_cast<Class*>(record)->*Member);
}

template <typename T>
void resetRecord(void* record) {
  *static_cast<T*>(record) = T{};
}

template <typename T>
void clearList(void* list) {
  static_cast<std::vector<T>*>(list)->clear();
}

template <typename T>
void* appendList(void* list) {
  return &static_cast<std::vector<T>*>(list)->emplace_back();
}

template <typename T>
void* listAt(void* list, std::size_t index) {
  return &(*static_cast<std::vector<T>*>(list))[index];
}

}  // namespace detail

template <typename T>
inline constexpr ListOps kListOps{&detail::clearList<T>, &detail::appendList<T>, &detail::listAt<T>};

// The table entry of `Member` under `key`; a record or list-of-records member also
// needs the nested record's table. The kind follows from the member's type.
template <auto Member>
consteval Field FieldOf(std::string_view key, const RecordTable* table = nullptr) {
  using Type = typename detail::MemberPointer<decltype(Member)>::Type;
  Field field{key, FieldKind::Text, &detail::locate<Member>, nullptr, nullptr};
  if constexpr (std::is_same_v<Type, std::string>) {
    field.kind = FieldKind::Text;
  } else if constexpr (std::is_same_v<Type, std::int32_t>) {
    field.kind = FieldKind::Int32;
  } else if constexpr (std::is_same_v<Type, bool>) {
    field.kind = FieldKind::Bool;
  } else if constexpr (std::is_same_v<Type, std::vector<std::string>>) {
    field.kind = FieldKind::TextList;
  } else if constexpr (detail::IsVector<Type>::value) {
    field.kind = FieldKind::RecordList;
    field.table = table;
    field.list = &kListOps<typename detail::IsVector<Type>::Element>;
  } else {
    static_assert(std::is_class_v<Type>, "a field is a text, an int32, a bool, a list or a record");
    field.kind = FieldKind::Record;
    field.table = table;
  }
  if ((field.kind == FieldKind::Record || field.kind == FieldKind::RecordList) && table == nullptr) {
    throw "a record field needs its record's table";  // stops the compilation
  }
  return field;
}

// The table of record type T with `fields`.
template <typename T>
constexpr RecordTable TableOf(std::string_view name, std::span<const Field> fields) {
  return RecordTable{name, fields, &detail::resetRecord<T>};
}

}  // namespace json
