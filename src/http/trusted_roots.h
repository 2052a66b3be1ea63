#pragma once
// The trusted root certificates of https calls, found where the platform's tools look
// for them, so the program trusts the system's roots on any Linux distribution and
// not only where libcurl was built.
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

// Every distinct PEM "CERTIFICATE" block of the sources, concatenated; empty when none.
std::string AssembleTrustedRoots(const RootSources& sources);

// The roots of this process's https calls, from the sources SSL_CERT_FILE and
// SSL_CERT_DIR name (else the well-known ones), assembled on the first call and kept
// for as long as those two values stay the same.
// Empty when none are found (verification then fails); an error names a source that
// cannot be taken.
util::Result<std::string> ProcessTrustedRoots();

}  // namespace http
