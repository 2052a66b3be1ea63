#pragma once
// The printable characters beyond ASCII (letters, marks, numbers, punctuation, symbols),
// generated at build time from the Unicode character database (tools/gen_printable.cpp).
#include <cstddef>
#include <cstdint>

namespace util {

// One run of printable characters, both ends included.
struct PrintableRange {
  std::uint32_t first;
  std::uint32_t last;
};

// Sorted and disjoint.
extern const PrintableRange kPrintableRanges[];
extern const std::size_t kPrintableRangeCount;

}  // namespace util
