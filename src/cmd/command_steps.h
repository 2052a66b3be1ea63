#pragma once
// Steps the direct commands share: a long flag with its shorthand on one variable,
// the wrapping of a flag-handling error, decoding an answer into a caller's record,
// and the opening line that names a deployment and the targeted space.
#include <string>
#include <string_view>

#include "cmd/multi_cmd.h"
#include "flags/flag_set.h"
#include "model/codec.h"

namespace quillmar {

// Text appended to a long flag's help to make its shorthand's help.
inline constexpr std::string_view kShorthandSuffix = " (shorthand)";

// Defines `name` and `shorthand` on one variable; the shorthand's help is the long
// help followed by " (shorthand)".
void defineTextFlagPair(flags::FlagSet& flagSet, std::string* target, const std::string& name,
                        const std::string& shorthand, const std::string& value, const std::string& usage);
void defineBoolFlagPair(flags::FlagSet& flagSet, bool* target, const std::string& name, const std::string& shorthand,
                        bool value, const std::string& usage);

// The error a command returns for a failed common flag handling: its text, and a
// newline after it when `addNewline` (the commands differ in this).
util::Error flagHandlingError(const util::Error& err, bool addNewline);

// A decoder that fills `record` (which must outlive the service call) from an answer body.
template <typename Record>
ResponseDecoder decodeInto(Record& record) {
  return [&record](std::string_view body) { return model::DecodeJson(body, record); };
}

// `messageId` through T with DepIdOrLabel (as typed) and SpaceName (the space GUID),
// both in their visible forms and the entity-name colour.
std::string deploymentOpeningLine(const MultiCmd& c, std::string_view messageId, const std::string& depIdOrLabel);

// "/update/", the label or id as one percent-encoded path segment, then `tail`.
std::string deploymentPath(const std::string& labelOrId, std::string_view tail);

// The space GUID the flag handling chose (empty when it chose none).
const std::string& targetedSpaceGuid(const MultiCmd& c);

}  // namespace quillmar
