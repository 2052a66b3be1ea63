#include "host/host_config.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "json/decoder.h"
#include "json/field_table.h"
#include "util/bounded_file.h"
#include "util/system_error.h"

namespace util {
namespace {

using json::FieldOf;

constexpr json::Field kSpaceFields[] = {
    FieldOf<&CFConfigJsonSpaceFields::Guid>("Guid"),
    FieldOf<&CFConfigJsonSpaceFields::Name>("Name"),
};
constexpr json::RecordTable kSpaceTable = json::TableOf<CFConfigJsonSpaceFields>("SpaceFields", kSpaceFields);

constexpr json::Field kOrganizationFields[] = {
    FieldOf<&CFConfigJsonOrganizationFields::Guid>("Guid"),
    FieldOf<&CFConfigJsonOrganizationFields::Name>("Name"),
};
constexpr json::RecordTable kOrganizationTable =
    json::TableOf<CFConfigJsonOrganizationFields>("OrganizationFields", kOrganizationFields);

constexpr json::Field kConfigFields[] = {
    FieldOf<&CFConfigJson::AccessToken>("AccessToken"),
    FieldOf<&CFConfigJson::SpaceFields>("SpaceFields", &kSpaceTable),
    FieldOf<&CFConfigJson::OrganizationFields>("OrganizationFields", &kOrganizationTable),
    FieldOf<&CFConfigJson::Locale>("Locale"),
};
constexpr json::RecordTable kConfigTable = json::TableOf<CFConfigJson>("CFConfigJson", kConfigFields);

std::mutex gHomeLookupMutex;
std::function<Result<std::string>()>& homeLookupForTesting() {
  static std::function<Result<std::string>()> lookup;
  return lookup;
}

Result<std::string> userHomeFromSystem() {
  const uid_t uid = getuid();
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int rc = 0;
  while ((rc = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE && buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (rc != 0) return Result<std::string>::failure("user: lookup userid " + std::to_string(uid) + ": " + SystemMessage(rc));
  if (found == nullptr) return Result<std::string>::failure("user: unknown userid " + std::to_string(uid));
  return {entry.pw_dir != nullptr ? entry.pw_dir : "", std::nullopt};
}

Result<std::string> userHome() {
  {
    std::lock_guard<std::mutex> lock(gHomeLookupMutex);
    if (homeLookupForTesting()) return homeLookupForTesting()();
  }
  return userHomeFromSystem();
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Lexical clean-up of a slash-separated path: no doubled separators, no "." parts,
// ".." folded into its parent where there is one, no trailing separator; "" is ".".
std::string cleanPath(const std::string& path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(std::move(part));
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

// Joins the non-empty elements with separators and cleans the result.
std::string joinPath(std::initializer_list<std::string> elements) {
  std::string joined;
  for (const std::string& element : elements) {
    if (element.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += element;
  }
  return joined.empty() ? "" : cleanPath(joined);
}

// Far above any file the host writes; a bound so that a device or a runaway file
// cannot exhaust memory.
constexpr std::size_t kMaxConfigFileSize = 16u << 20;

Result<std::string> getHomeDirectory() {
  std::string home = environment("HOME");
  if (!home.empty()) return {home, std::nullopt};
  Result<std::string> user = userHome();
  if (user.err) return Result<std::string>::failure("Error trying to get home directory: " + *user.err);
  return user;
}

Result<std::string> getConfigFileContents() {
  // The home directory is looked up even when CF_HOME decides the path: its failure
  // is an error either way.
  Result<std::string> home = getHomeDirectory();
  if (home.err) return Result<std::string>::failure("Error trying to access cf config.json file: " + *home.err);
  const std::string cfHome = environment("CF_HOME");
  const std::string cfConfigFilePath = joinPath({cfHome.empty() ? home.value : cfHome, ".cf", "config.json"});
  BoundedFile file = ReadBoundedFile(cfConfigFilePath, kMaxConfigFileSize);
  if (file.outcome == BoundedFile::Outcome::kMissing && !cfHome.empty()) {
    // Set-ups made for a file directly in CF_HOME keep working while the host's own
    // place holds none; a missing file is still reported under the host's path.
    BoundedFile legacy = ReadBoundedFile(joinPath({cfHome, "config.json"}), kMaxConfigFileSize);
    if (legacy.outcome != BoundedFile::Outcome::kMissing) file = std::move(legacy);
  }
  if (file.err) return Result<std::string>::failure("Error trying to access cf config.json file: " + *file.err);
  return {std::move(file.contents), std::nullopt};
}

}  // namespace

Result<CFConfigJson> GetCFConfigJson() {
  Result<std::string> text = getConfigFileContents();
  if (text.err) return Result<CFConfigJson>::failure("Error getting cf config: " + *text.err);
  return DecodeCFConfigJson(text.value);
}

Result<CFConfigJson> DecodeCFConfigJson(std::string_view text) {
  // Any decoding error fails, a member of the wrong kind included. A file holding only
  // null decodes to no record at all; the caller needs one, so it gets an empty record
  // (as for "{}"): the commands then ask for a login as they would for an empty file.
  CFConfigJson config;
  util::Error err = json::Decode(text, kConfigTable, config);
  if (err) return Result<CFConfigJson>::failure("Error getting cf config: " + *err);
  return {std::move(config), std::nullopt};
}

void SetUserHomeLookupForTesting(std::function<Result<std::string>()> lookup) {
  std::lock_guard<std::mutex> lock(gHomeLookupMutex);
  homeLookupForTesting() = std::move(lookup);
}

}  // namespace util
