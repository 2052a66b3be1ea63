#pragma once
// The trusted root certificates of https calls, found where the platform's tools look
// for them, so the program trusts the system's roots on any Linux distribution and
// not only where libcurl was built. They are kept as their DER bytes, found by subject
// name: the TLS library parses a root only when its verification asks for an issuer of
// that name (root_lookup.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/result.h"

namespace http {

struct RootSources {
  // Bundle files tried in order; the first that can be read is used.
  std::vector<std::string> files;
  // Directories whose every file is read (hashed names or not).
  std::vector<std::string> directories;
};

// The sources for the values of SSL_CERT_FILE and SSL_CERT_DIR (nullptr or empty when
// unset): SSL_CERT_FILE replaces the list of well-known bundle files, SSL_CERT_DIR
// (colon-separated) the list of directories.
RootSources DefaultRootSources(const char* sslCertFile, const char* sslCertDir);

// Bounds on what the sources may hold, far above any real store (a distribution's
// bundle is some 200 KiB, its certificate directory under 1 MiB in a few hundred
// names), so that a source that is no certificate store (/dev/zero behind a link, a
// sparse file, SSL_CERT_DIR=/proc/self) fails the call with its reason.
inline constexpr std::size_t kMaxRootFileBytes = std::size_t{16} << 20;     // each bundle file
inline constexpr std::size_t kMaxRootDirectoryBytes = std::size_t{16} << 20;  // the directories' files together
inline constexpr std::size_t kMaxRootDirectoryFiles = 65536;                  // names in the directories together

// The distinct certificates of a trust store, as DER.
class TrustedRoots {
 public:
  // Adds the certificate `der` unless the same bytes are held already.
  void add(std::string_view der);
  std::size_t size() const { return roots_.size(); }
  std::string_view der(std::size_t index) const { return std::string_view(bytes_).substr(roots_[index].offset, roots_[index].size); }

  // The roots that the TLS library could take to be named `name` (a DER Name), in the
  // order added: all that are, and maybe a few that are not (see NameMatchKey), which
  // it then tells apart itself.
  std::vector<std::string_view> named(std::string_view name) const;

 private:
  struct Root {
    std::size_t offset;
    std::size_t size;
  };
  std::string bytes_;  // every root's DER, one after the other
  std::vector<Root> roots_;
  std::unordered_multimap<std::size_t, std::size_t> byContent_;     // a hash of the DER: the roots'
  std::unordered_multimap<std::uint64_t, std::size_t> bySubject_;  // NameMatchKey of the subject: the roots'
  std::vector<std::size_t> unnamed_;  // roots whose subject is not read here: offered for every name
};

// Every distinct certificate of the sources. A block that is no base64 is passed over,
// as is a source that is missing, no regular file or directory, or cannot be opened;
// any other source that cannot be read in full, or a bound above that is passed, is the
// error, which names that source.
util::Result<TrustedRoots> AssembleTrustedRoots(const RootSources& sources);

// The roots of this process's https calls, from the sources SSL_CERT_FILE and
// SSL_CERT_DIR name (else the well-known ones), assembled on the first call and kept
// for as long as those two values stay the same.
// Empty when none are found (verification then fails). The error, kept as well, is
// "CA certificates: " and AssembleTrustedRoots' error.
util::Result<std::shared_ptr<const TrustedRoots>> ProcessTrustedRoots();

}  // namespace http
