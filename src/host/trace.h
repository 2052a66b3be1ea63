#pragma once
// The host's process-wide trace logger. It discards everything until NewLogger
// installs a destination: "" or "false" discards, "true" writes to standard output,
// anything else is a file path appended to (made 0600, its missing folders 0700).
#include <string>
#include <string_view>

namespace trace {

// Installs the destination for `value` and returns nothing: writers look it up per entry.
void NewLogger(const std::string& value);

// Who made an entry's text: the plug-in alone (its headings, in its colours), or it may
// hold what others wrote, such as a service's answer.
enum class Origin { Plugin, Outside };

// Writes the entry as one piece, adding "\n" when it is not empty and lacks one. An
// entry from outside is shown with the access token hidden (util/token_hiding), also
// where JSON escapes spell it; on standard output it also shows its control characters
// as visible escapes (its line ends kept), while a file gets every other byte as it is.
void Printf(std::string_view entry, Origin origin = Origin::Plugin);

// Whether entries are dropped (no destination installed): writers may then skip
// building them.
bool Discarding();

// Back to the discarding logger (tests).
void ResetForTesting();

}  // namespace trace
