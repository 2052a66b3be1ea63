// The generated table of printable characters: the lookup in the quoting relies on its
// ranges being sorted, disjoint and beyond ASCII.
#include <gtest/gtest.h>

#include "util/printable_ranges.h"

namespace util {
namespace {

TEST(PrintableRanges, SortedDisjointAndWithinUnicodeBeyondAscii) {
  ASSERT_GT(kPrintableRangeCount, 100u);
  for (std::size_t i = 0; i < kPrintableRangeCount; ++i) {
    const PrintableRange& range = kPrintableRanges[i];
    EXPECT_GE(range.first, 0x80u) << i;
    EXPECT_LE(range.first, range.last) << i;
    EXPECT_LE(range.last, 0x10FFFFu) << i;
    // Adjacent runs would have been merged: a gap of at least one character.
    if (i > 0) {
      EXPECT_GT(range.first, kPrintableRanges[i - 1].last + 1) << i;
    }
  }
}

}  // namespace
}  // namespace util
