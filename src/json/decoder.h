#pragma once
// The generic JSON decoder: fills records described by field tables.
//
// Members match fields by exact key first, then by the first field (in declaration
// order) whose key is equal under Unicode simple case folding. Unknown members are
// skipped, repeated members decode over the earlier value (nested records merge, lists
// are replaced), and null leaves a field as it is (a list becomes empty). A number
// where a text or a boolean belongs stops the decoding there; any other value of the
// wrong kind, and a number that is no int32 integer, leaves its field unchanged and is
// reported once the rest is filled. A malformed body fills nothing.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/field_table.h"
#include "util/result.h"

namespace json {

// How one decoding went: the first error (the stopping one, if any) and whether the
// body was well-formed JSON (if not, nothing may be kept).
struct DecodeOutcome {
  util::Error error;
  bool wellFormed = false;
};

// Decodes `body` into the record at `record`, whose type `table` describes.
DecodeOutcome DecodeInto(std::string_view body, const RecordTable& table, void* record);
// Decodes a JSON object whose member values are records of `table`'s type into the
// vector at `list` (cleared first), one record per distinct member name; a repeated
// name replaces the earlier value. Errors inside a member are ignored: the record
// keeps what decoded, and a member that is not an object gives an empty record.
// null gives no records; any other non-object is an error.
DecodeOutcome DecodeRecordMapInto(std::string_view body, const RecordTable& table, const ListOps& list,
                                  void* records);

// Typed forms: `record` changes only when the body is well-formed.
template <typename R>
util::Error Decode(std::string_view body, const RecordTable& table, R& record) {
  R scratch = record;
  DecodeOutcome outcome = DecodeInto(body, table, &scratch);
  if (outcome.wellFormed) record = std::move(scratch);
  return outcome.error;
}

template <typename R>
util::Error DecodeRecordMap(std::string_view body, const RecordTable& table, std::vector<R>& records) {
  std::vector<R> scratch;
  DecodeOutcome outcome = DecodeRecordMapInto(body, table, kListOps<R>, &scratch);
  records = outcome.wellFormed ? std::move(scratch) : std::vector<R>{};
  return outcome.error;
}

}  // namespace json
