/*
 * Builds the error texts for an answer whose head or framing lines exceed their limits.
 */
#include "http/framing_limits.h"

namespace http {

std::string HeaderLimitText() {
  return "net/http: server response headers exceeded " + std::to_string(kMaxHeaderBytes) + " bytes; aborted";
}

std::string FramingLineTooLongText() { return "header line too long"; }

}  // namespace http
