#include "http/trusted_roots.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include "util/bounded_file.h"
#include "util/system_error.h"
#include "util/visible_text.h"

namespace http {
namespace {

// Well-known bundle files of the distributions, in the order they are tried.
const std::vector<std::string>& wellKnownFiles() {
  static const std::vector<std::string> files = {
      "/etc/ssl/certs/ca-certificates.crt",                 // Debian, Ubuntu, Gentoo, Arch
      "/etc/pki/tls/certs/ca-bundle.crt",                   // Fedora, RHEL 6
      "/etc/ssl/ca-bundle.pem",                             // openSUSE
      "/etc/pki/tls/cacert.pem",                            // OpenELEC
      "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // CentOS, RHEL 7
      "/etc/ssl/cert.pem",                                  // Alpine
  };
  return files;
}

const std::vector<std::string>& wellKnownDirectories() {
  static const std::vector<std::string> dirs = {
      "/etc/ssl/certs",      // SLES 10, SLES 11
      "/etc/pki/tls/certs",  // Fedora, RHEL
  };
  return dirs;
}

class PemCollector {
 public:
  // Adds the certificate blocks of `text`, each once (compared without white space).
  void add(std::string_view text) {
    static constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
    static constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
    std::size_t pos = 0;
    while ((pos = text.find(kBegin, pos)) != std::string_view::npos) {
      const std::size_t bodyStart = pos + kBegin.size();
      const std::size_t end = text.find(kEnd, bodyStart);
      if (end == std::string_view::npos) return;
      std::string body;
      for (char c : text.substr(bodyStart, end - bodyStart)) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') body += c;
      }
      if (!body.empty() && seen_.insert(body).second) {
        pem_ += std::string(kBegin) + "\n";
        for (std::size_t i = 0; i < body.size(); i += 64) pem_ += body.substr(i, 64) + "\n";
        pem_ += std::string(kEnd) + "\n";
      }
      pos = end + kEnd.size();
    }
  }
  const std::string& pem() const { return pem_; }

 private:
  std::set<std::string> seen_;
  std::string pem_;
};

std::vector<std::string> splitColons(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto colon = text.find(':', start);
    parts.emplace_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) return parts;
    start = colon + 1;
  }
}

// Whether a source that was not read is passed over for the next: one that is missing,
// no regular file, or that this user may not open (as a bundle of another user's), so
// that https works as before wherever such a file lies among the well-known places.
// One that opens but cannot be read whole is an error.
bool passedOver(util::BoundedFile::Outcome outcome) {
  using Outcome = util::BoundedFile::Outcome;
  return outcome == Outcome::kMissing || outcome == Outcome::kNotRegular || outcome == Outcome::kNotOpened;
}

// The names of a directory's entries, sorted, counted against `budget`. A directory
// that is missing, or no directory, has none.
util::Error listDirectory(const std::string& dir, std::size_t& budget, std::vector<std::string>& names) {
  names.clear();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return std::nullopt;
    return "open " + util::VisibleOneLine(dir) + ": " + util::SystemMessage(error);
  }
  struct Closer {
    DIR* d;
    ~Closer() { closedir(d); }
  } closer{d};
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(d);
    if (entry == nullptr) {
      if (errno != 0) return "read " + util::VisibleOneLine(dir) + ": " + util::SystemMessage(errno);
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (budget == 0) {
      return "read " + util::VisibleOneLine(dir) + ": more than " + std::to_string(kMaxRootDirectoryFiles) +
             " files in the certificate directories";
    }
    --budget;
    names.push_back(dir + "/" + std::string(name));
  }
  std::sort(names.begin(), names.end());
  return std::nullopt;
}

}  // namespace

RootSources DefaultRootSources(const char* sslCertFile, const char* sslCertDir) {
  RootSources sources{wellKnownFiles(), wellKnownDirectories()};
  if (sslCertFile != nullptr && *sslCertFile != '\0') sources.files = {sslCertFile};
  if (sslCertDir != nullptr && *sslCertDir != '\0') sources.directories = splitColons(sslCertDir);
  return sources;
}

util::Result<std::string> AssembleTrustedRoots(const RootSources& sources) {
  using Outcome = util::BoundedFile::Outcome;
  auto failure = [](const util::Error& err) { return util::Result<std::string>::failure(*err); };
  PemCollector collector;
  for (const auto& file : sources.files) {
    const util::BoundedFile bundle = util::ReadBoundedFile(file, kMaxRootFileBytes);
    if (bundle.outcome == Outcome::kRead) {
      collector.add(bundle.contents);
      break;
    }
    if (!passedOver(bundle.outcome)) return failure(bundle.err);
  }
  std::size_t bytesLeft = kMaxRootDirectoryBytes;
  std::size_t namesLeft = kMaxRootDirectoryFiles;
  std::vector<std::string> paths;
  for (const auto& dir : sources.directories) {
    if (dir.empty()) continue;
    if (util::Error err = listDirectory(dir, namesLeft, paths)) return failure(err);
    for (const auto& path : paths) {
      const util::BoundedFile file = util::ReadBoundedFile(path, std::min(kMaxRootFileBytes, bytesLeft));
      if (passedOver(file.outcome)) continue;
      if (file.outcome == Outcome::kTooLarge && bytesLeft < kMaxRootFileBytes) {
        return failure("read " + util::VisibleOneLine(path) + ": more than " + util::SizeText(kMaxRootDirectoryBytes) +
                       " in the certificate directories");
      }
      if (file.outcome != Outcome::kRead) return failure(file.err);
      bytesLeft -= file.contents.size();
      collector.add(file.contents);
    }
  }
  return {collector.pem(), std::nullopt};
}

util::Result<std::string> ProcessTrustedRoots() {
  // Kept with the two values it was read for: a process's environment does not change,
  // but a test's does between its cases.
  struct Kept {
    std::string certFile, certDir;
    util::Result<std::string> roots;
  };
  static std::mutex guard;
  static std::optional<Kept> kept;
  const char* file = std::getenv("SSL_CERT_FILE");
  const char* dir = std::getenv("SSL_CERT_DIR");
  std::string certFile = file != nullptr ? file : "";
  std::string certDir = dir != nullptr ? dir : "";
  std::lock_guard<std::mutex> lock(guard);
  if (!kept || kept->certFile != certFile || kept->certDir != certDir) {
    kept.emplace(Kept{certFile, certDir, AssembleTrustedRoots(DefaultRootSources(file, dir))});
    if (kept->roots.err) kept->roots.err = "CA certificates: " + *kept->roots.err;
  }
  return kept->roots;
}

}  // namespace http
