#include "util/system_error.h"

#include <cstring>

#include "util/ascii.h"

namespace util {

std::string SystemMessage(int error) {
  char buffer[256];
  std::string text = strerror_r(error, buffer, sizeof buffer);  // GNU form: thread-safe, returns the text
  if (!text.empty()) text[0] = AsciiLower(text[0]);
  return text;
}

}  // namespace util
