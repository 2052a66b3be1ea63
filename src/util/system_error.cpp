#include "util/system_error.h"

#include <cstring>

namespace util {

std::string SystemMessage(int error) {
  char buffer[256];
  std::string text = strerror_r(error, buffer, sizeof buffer);  // GNU form: thread-safe, returns the text
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

}  // namespace util
