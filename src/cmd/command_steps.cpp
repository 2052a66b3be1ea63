/*
 * Implements the shared steps that the direct commands call: a long flag and its shorthand bound
 * to one variable, the wrapping of flag-handling errors, the deployment path and the opening line.
 * deploymentOpeningLine gets the space through targetedSpaceGuid, so it still works when no space
 * has been chosen and prints an empty name.
 */
#include "cmd/command_steps.h"

#include "cmd/service_client.h"
#include "i18n/translate.h"
#include "util/visible_text.h"

namespace quillmar {

void defineTextFlagPair(flags::FlagSet& flagSet, std::string* target, const std::string& name,
                        const std::string& shorthand, const std::string& value, const std::string& usage) {
  flagSet.StringVar(target, name, value, usage);
  flagSet.StringVar(target, shorthand, value, usage + std::string(kShorthandSuffix));
}

void defineBoolFlagPair(flags::FlagSet& flagSet, bool* target, const std::string& name, const std::string& shorthand,
                        bool value, const std::string& usage) {
  flagSet.BoolVar(target, name, value, usage);
  flagSet.BoolVar(target, shorthand, value, usage + std::string(kShorthandSuffix));
}

util::Error flagHandlingError(const util::Error& err, bool addNewline) {
  // An error holding no text gives an empty Err value, or just a newline when addNewline is true.
  return myT(addNewline ? "{{.Err}}\n" : "{{.Err}}", {{"Err", err.value_or("")}});
}

std::string deploymentPath(const std::string& labelOrId, std::string_view tail) {
  // Because the whole label or id is escaped as one segment, a '/' inside it cannot add path
  // levels.
  return "/update/" + EscapePathSegment(labelOrId) + std::string(tail);
}

const std::string& targetedSpaceGuid(const MultiCmd& c) {
  // A static empty string keeps the returned reference valid when spaceGuid is null.
  static const std::string kNone;
  return c.spaceGuid != nullptr ? *c.spaceGuid : kNone;
}

std::string deploymentOpeningLine(const MultiCmd& c, std::string_view messageId, const std::string& depIdOrLabel) {
  // The label or id is the user's text and the GUID the host configuration's: shown so
  // that neither can drive the terminal.
  return T(messageId, {{"DepIdOrLabel", c.EntityNameColor(util::VisibleOneLine(depIdOrLabel))},
                       {"SpaceName", c.EntityNameColor(util::VisibleOneLine(targetedSpaceGuid(c)))}});
}

}  // namespace quillmar
