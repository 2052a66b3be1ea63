#include "http/body_limit.h"

#include <algorithm>
#include <bit>

namespace http {

std::string BodyTooLargeText() { return "response body larger than " + std::to_string(kMaxBodyMiB) + " MiB"; }

bool AppendWithinLimit(std::string& body, std::string_view bytes) {
  if (bytes.size() > kMaxBodyBytes - body.size()) return false;
  const std::size_t needed = body.size() + bytes.size();
  if (needed > body.capacity()) {
    // A string asked for more room takes at least twice what it had, which near the
    // limit would be nearly twice the limit; a fresh string takes exactly what is asked.
    // Room in powers of two means the bytes copied into it, held twice while they are,
    // are never more than half the limit.
    std::string larger;
    larger.reserve(std::min(std::bit_ceil(needed), kMaxBodyBytes));
    larger.append(body);
    body.swap(larger);
  }
  body.append(bytes);
  return true;
}

}  // namespace http
