#pragma once
// The most answer body the client holds, counted after decompression, over either
// connection: without a bound, a service (or anyone on the path of a plain
// call) could end the program with an endless body or a small gzip body that inflates
// past any memory.
#include <cstddef>
#include <string>
#include <string_view>

namespace http {

inline constexpr std::size_t kMaxBodyMiB = 128;
inline constexpr std::size_t kMaxBodyBytes = kMaxBodyMiB << 20;

// Why a body past kMaxBodyBytes is refused.
std::string BodyTooLargeText();

// Appends `bytes` to `body` when the sum stays within kMaxBodyBytes, else leaves `body`
// as it was and returns false. The room made grows in powers of two, never past
// kMaxBodyBytes, so that a body near the limit never costs much more than the limit.
bool AppendWithinLimit(std::string& body, std::string_view bytes);

}  // namespace http
