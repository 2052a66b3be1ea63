// The service endpoint's default: the overriding environment variable when set (after a
// check of its scheme), otherwise an address derived from the host's API endpoint.
#include <cstdlib>

#include "build_info.h"
#include "cmd/multi_cmd.h"
#include "i18n/translate.h"
#include "util/ascii.h"
#include "util/redacted_url.h"
#include "util/url_ref.h"
#include "util/visible_text.h"

namespace quillmar {
namespace {

constexpr const char* kPluginName = "quillmar";

}  // namespace

std::string getCfEnvVarName(std::string_view partialName) {
  std::string pluginPart = kPluginName;
  for (char& c : pluginPart) {
    if (c == '-') c = '_';
  }
  return "CF_" + util::AsciiUpperText(pluginPart) + "_" + util::AsciiUpperText(partialName);
}

std::string MultiCmd::ServiceEndpointEnvVarName() { return "CF_QUILLMAR_ENDPOINT"; }

util::Result<std::string> MultiCmd::getCalculatedServiceEndpoint(const std::string& endpointEnvVarName,
                                                                 const std::string& hostApiEndpoint) {
  // Read at every call: the variable may change between runs of the same binary in tests.
  const char* fromEnvironment = std::getenv(endpointEnvVarName.c_str());
  const std::string endpointFromEnv = fromEnvironment != nullptr ? fromEnvironment : "";
  if (!endpointFromEnv.empty()) {
    util::Result<util::UrlReference> parsed = util::ParseUrlReference(endpointFromEnv);
    if (parsed.err) return util::Result<std::string>::failure(*parsed.err);
    if (parsed.value.scheme == "http" || parsed.value.scheme == "https") return {endpointFromEnv, std::nullopt};
    return util::Result<std::string>::failure(
        T("Invalid URL: {{.Url}}", {{"Url", util::VisibleOneLine(util::RedactedUrl(endpointFromEnv))}}));
  }
  if (hostApiEndpoint.empty()) return util::Result<std::string>::failure("You must log in to Cirrowen.");
  // Only what precedes the first dot (scheme and first host label) is replaced; the
  // later labels, the port and any path carry over unchecked.
  const std::size_t dot = hostApiEndpoint.find('.');
  const std::string rest = dot == std::string::npos ? hostApiEndpoint : hostApiEndpoint.substr(dot + 1);
  return {"https://" + std::string(buildinfo::kServiceHostLabel) + "." + rest, std::nullopt};
}

}  // namespace quillmar
