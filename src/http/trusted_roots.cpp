#include "http/trusted_roots.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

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

bool readFile(const std::string& path, std::string& out) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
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

std::vector<std::string> directoryFiles(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(dir + "/" + name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

RootSources DefaultRootSources(const char* sslCertFile, const char* sslCertDir) {
  RootSources sources{wellKnownFiles(), wellKnownDirectories()};
  if (sslCertFile != nullptr && *sslCertFile != '\0') sources.files = {sslCertFile};
  if (sslCertDir != nullptr && *sslCertDir != '\0') sources.directories = splitColons(sslCertDir);
  return sources;
}

std::string AssembleTrustedRoots(const RootSources& sources) {
  PemCollector collector;
  std::string content;
  for (const auto& file : sources.files) {
    if (readFile(file, content)) {
      collector.add(content);
      break;
    }
  }
  for (const auto& dir : sources.directories) {
    if (dir.empty()) continue;
    for (const auto& path : directoryFiles(dir)) {
      if (readFile(path, content)) collector.add(content);
    }
  }
  return collector.pem();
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
    kept.emplace(Kept{certFile, certDir, {}});
    kept->roots.value = AssembleTrustedRoots(DefaultRootSources(file, dir));
  }
  return kept->roots;
}

}  // namespace http
