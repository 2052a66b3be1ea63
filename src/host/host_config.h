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

// Reads .cf/config.json below $CF_HOME when it is set (falling back to
// $CF_HOME/config.json only when the former does not exist), else below $HOME, else
// below the OS user's home. Only a regular file of at most 16 MiB is read.
// Errors: "Error getting cf config: ..." nesting the reasons.
Result<CFConfigJson> GetCFConfigJson();
// Decodes the file's text as GetCFConfigJson does, with the same error texts.
Result<CFConfigJson> DecodeCFConfigJson(std::string_view text);

// Replaces the operating system's lookup of the current user's home directory (tests);
// an empty function restores it.
void SetUserHomeLookupForTesting(std::function<Result<std::string>()> lookup);

}  // namespace util
