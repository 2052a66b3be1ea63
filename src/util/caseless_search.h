#pragma once
// Finding a text within another without regard to the case of ASCII letters. The search
// skips ahead by Horspool's rule (up to the sought text's length at a time), so a long
// text that holds no match is mostly passed over unread; whole answers pass here.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace util {

class CaselessSearch {
 public:
  // `sought` must not be empty.
  explicit CaselessSearch(std::string_view sought);

  // Where the sought text first stands in `text` at or after `from`, or npos.
  std::size_t findIn(std::string_view text, std::size_t from) const;

 private:
  std::string folded_;  // the sought text, its ASCII letters in lower case
  // How far the search moves on when the byte under the sought text's last one is this.
  std::array<std::size_t, 256> skip_;
};

}  // namespace util
