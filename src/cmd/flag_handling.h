#pragma once
// Pieces of the common flag handling that the commands and the tests reach directly.
#include <array>
#include <string>
#include <string_view>

#include "cmd/multi_cmd.h"
#include "flags/flag_set.h"
#include "util/duration.h"

namespace quillmar {

// Flag names exempt from the required-value check.
inline constexpr std::array<std::string_view, 8> flagCanBeEmpty{"description", "d", "label", "l",
                                                                  "wait",        "w", "status", "s"};

// Reports a flag whose value text is empty or "-1" (unless exempt) and clears `success`.
void checkFlagHasValue(const flags::FlagInfo& flag, bool& success);
// Visits every flag in byte order of names; ends the process with status 1 when any
// required flag has no value, after reporting each of them.
void checkArguments(const flags::FlagSet& flagSet);

// Reads a fixed duration text; a text that is not a duration ends the process (status 1).
util::Duration newDuration(const std::string& durationAsString);

// Installs the trace logger: from CF_TRACE as it stands when the verbose flag kept its
// start-up default, otherwise from the flag, after a deprecation notice.
void chooseTraceDestination(MultiCmd& c, bool verbose, bool verboseDefault);

}  // namespace quillmar
