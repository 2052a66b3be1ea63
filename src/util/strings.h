#pragma once
// Joining words: routes with ",", allowed values with ", ".
#include <string>
#include <string_view>

namespace util {

template <typename Words>
std::string Join(const Words& words, std::string_view separator) {
  std::string joined;
  bool first = true;
  for (const auto& word : words) {
    if (!first) joined += separator;
    joined += word;
    first = false;
  }
  return joined;
}

}  // namespace util
