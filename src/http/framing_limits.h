#pragma once
// The most an answer's framing may take: without a bound, a service (or anyone on the
// path of a plain call) could keep the client reading and holding a head, a chunk line
// or a trailer section without end.
#include <cstddef>
#include <string>

namespace http {

// The most header bytes taken from a server: interim answers, the head and a chunked
// body's trailer section all count against it. A megabyte is far beyond any head the
// service sends, and small next to the body limit.
inline constexpr std::size_t kMaxHeaderBytes = std::size_t{1} << 20;

// Why header bytes past kMaxHeaderBytes are refused.
std::string HeaderLimitText();

// A chunk-size line (with its extensions and line end) must be shorter than this. The
// line is framing alone: its size takes at most 16 hexadecimal digits, and extensions
// carry nothing the client uses, so a line this long is no honest chunk's. A field of a
// trailer folded over several lines is held by the parser whole, in no more than this.
inline constexpr std::size_t kMaxFramingLineBytes = 4096;

// Why a framing line of kMaxFramingLineBytes or more is refused.
std::string FramingLineTooLongText();

}  // namespace http
