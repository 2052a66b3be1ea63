#pragma once
// The texts of malformed-JSON errors, in the conventional form ("invalid character 'x'
// looking for beginning of value", "unexpected end of JSON input").
#include <cstddef>
#include <string>
#include <string_view>

#include <rapidjson/error/error.h>

namespace json {

inline constexpr std::string_view kMaxDepthError = "exceeded max depth";

// The text for RapidJSON's `code` at `offset` of `body` (the whole body as received).
std::string SyntaxErrorText(rapidjson::ParseErrorCode code, std::size_t offset, std::string_view body);
// The text for the NUL byte at `offset` that follows a complete value.
std::string TrailingNulErrorText();
// A byte as error texts quote it: 'x', '\n', '\x00'.
std::string QuoteByte(unsigned char c);

}  // namespace json
