#pragma once
// The trusted root certificates of https calls, found where the platform's tools look
// for them, so the program trusts the system's roots on any Linux distribution and
// not only where libcurl was built.
#include <cstddef>
#include <string>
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

// Every distinct PEM "CERTIFICATE" block of the sources, concatenated; empty when none.
// Missing files and directories are passed over, as is anything that is no regular file
// (only regular files are read); any other source that cannot be read in full, or a
// bound above that is passed, is the error, which names that source.
util::Result<std::string> AssembleTrustedRoots(const RootSources& sources);

// The roots of this process's https calls, from the sources SSL_CERT_FILE and
// SSL_CERT_DIR name (else the well-known ones), assembled on the first call and kept
// for as long as those two values stay the same.
// Empty when none are found (verification then fails). The error, kept as well, is
// "CA certificates: " and AssembleTrustedRoots' error.
util::Result<std::string> ProcessTrustedRoots();

}  // namespace http
