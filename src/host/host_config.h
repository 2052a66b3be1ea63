#pragma once
// The host client's configuration file, config.json: the targeted space and the locale.
#include <functional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace util {

struct CFConfigJsonSpaceFields {
  std::string Guid;
  std::string Name;
};

struct CFConfigJsonOrganizationFields {
  std::string Guid;
  std::string Name;
};

struct CFConfigJson {
  std::string AccessToken;
  CFConfigJsonSpaceFields SpaceFields;
  CFConfigJsonOrganizationFields OrganizationFields;
  std::string Locale;
};

// Reads $CF_HOME/config.json, else $HOME/.cf/config.json, else the OS user's home.
// Errors: "Error getting cf config: ..." nesting the reasons.
Result<CFConfigJson> GetCFConfigJson();
// Decodes the file's text as GetCFConfigJson does, with the same error texts.
Result<CFConfigJson> DecodeCFConfigJson(std::string_view text);

// Replaces the operating system's lookup of the current user's home directory (tests);
// an empty function restores it.
void SetUserHomeLookupForTesting(std::function<Result<std::string>()> lookup);

}  // namespace util
