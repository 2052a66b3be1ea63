#include "http/trusted_roots.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "http/certificate_names.h"
#include "http/pem_certificates.h"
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
// that such a file among the well-known places does not stop https, and one read before
// under another name. One that opens but cannot be read whole is an error.
bool passedOver(util::BoundedFile::Outcome outcome) {
  using Outcome = util::BoundedFile::Outcome;
  return outcome == Outcome::kMissing || outcome == Outcome::kNotRegular || outcome == Outcome::kNotOpened ||
         outcome == Outcome::kReadBefore;
}

// The names of a directory's entries, sorted, counted against `budget`. A directory
// that cannot be opened (missing, no directory, not this user's to read, a loop of
// links) has none, as a bundle file that cannot be opened is passed over.
util::Error listDirectory(const std::string& dir, std::size_t& budget, std::vector<std::string>& names) {
  names.clear();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return std::nullopt;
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

void TrustedRoots::add(std::string_view der) {
  const std::size_t contentHash = std::hash<std::string_view>{}(der);
  for (auto [it, end] = byContent_.equal_range(contentHash); it != end; ++it) {
    if (this->der(it->second) == der) return;
  }
  const std::size_t index = roots_.size();
  roots_.push_back({bytes_.size(), der.size()});
  bytes_.append(der);
  byContent_.emplace(contentHash, index);
  const std::optional<std::string_view> subject = CertificateSubject(der);
  const std::optional<std::uint64_t> key = subject ? NameMatchKey(*subject) : std::nullopt;
  if (key) {
    bySubject_.emplace(*key, index);
  } else {
    unnamed_.push_back(index);
  }
}

std::vector<std::string_view> TrustedRoots::named(std::string_view name) const {
  std::vector<std::size_t> indexes = unnamed_;
  if (const std::optional<std::uint64_t> key = NameMatchKey(name)) {
    for (auto [it, end] = bySubject_.equal_range(*key); it != end; ++it) indexes.push_back(it->second);
  }
  std::sort(indexes.begin(), indexes.end());
  std::vector<std::string_view> roots;
  roots.reserve(indexes.size());
  for (const std::size_t index : indexes) roots.push_back(der(index));
  return roots;
}

namespace {

// The roots of the sources, each file and each certificate taken once: a system's store
// holds every root in its bundle and again in the directory, under its own name and a
// hashed one, and only the first of these copies is read and decoded.
class RootCollector {
 public:
  util::BoundedFile read(const std::string& path, std::size_t maxBytes) {
    return util::ReadBoundedFile(path, maxBytes, &files_);
  }
  // Adds the certificates of the PEM text `pem`: a block whose base64 does not decode is
  // passed over.
  void add(std::string_view pem) {
    ForEachPemCertificate(pem, [this](std::string_view body) {
      if (!bodies_.emplace(body).second) return;
      if (DecodePemBase64(body, der_) && !der_.empty()) roots_.add(der_);
    });
  }
  TrustedRoots take() { return std::move(roots_); }

 private:
  util::FilesRead files_;
  std::unordered_set<std::string> bodies_;  // as written in the file
  std::string der_;
  TrustedRoots roots_;
};

}  // namespace

util::Result<TrustedRoots> AssembleTrustedRoots(const RootSources& sources) {
  using Outcome = util::BoundedFile::Outcome;
  auto failure = [](const util::Error& err) { return util::Result<TrustedRoots>::failure(*err); };
  RootCollector collector;
  for (const auto& file : sources.files) {
    const util::BoundedFile bundle = collector.read(file, kMaxRootFileBytes);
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
      const util::BoundedFile file = collector.read(path, std::min(kMaxRootFileBytes, bytesLeft));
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
  return {collector.take(), std::nullopt};
}

util::Result<std::shared_ptr<const TrustedRoots>> ProcessTrustedRoots() {
  // Kept with the two values it was read for: a process's environment does not change,
  // but a test's does between its cases. A connection made before holds on to the roots
  // it was given.
  struct Kept {
    std::string certFile, certDir;
    util::Result<std::shared_ptr<const TrustedRoots>> roots;
  };
  static std::mutex guard;
  static std::optional<Kept> kept;
  const char* file = std::getenv("SSL_CERT_FILE");
  const char* dir = std::getenv("SSL_CERT_DIR");
  std::string certFile = file != nullptr ? file : "";
  std::string certDir = dir != nullptr ? dir : "";
  std::lock_guard<std::mutex> lock(guard);
  if (!kept || kept->certFile != certFile || kept->certDir != certDir) {
    util::Result<TrustedRoots> assembled = AssembleTrustedRoots(DefaultRootSources(file, dir));
    kept.emplace(Kept{certFile, certDir, {}});
    if (assembled.err) {
      kept->roots.err = "CA certificates: " + *assembled.err;
    } else {
      kept->roots.value = std::make_shared<const TrustedRoots>(std::move(assembled.value));
    }
  }
  return kept->roots;
}

}  // namespace http
