#pragma once
// The host's process-wide trace logger. It discards everything until NewLogger
// installs a destination: "" or "false" discards, "true" writes to standard output,
// anything else is a file path appended to (made 0600, its missing folders 0700).
#include <string>
#include <string_view>

namespace trace {

// Installs the destination for `value` and returns nothing: writers look it up per entry.
void NewLogger(const std::string& value);

// Writes the entry as one piece, adding "\n" when it is not empty and lacks one.
void Printf(std::string_view entry);

// Whether entries are dropped (no destination installed): writers may then skip
// building them.
bool Discarding();

// Back to the discarding logger (tests).
void ResetForTesting();

}  // namespace trace
