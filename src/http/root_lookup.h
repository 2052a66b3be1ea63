#pragma once
// The trusted roots offered to OpenSSL's verification as its own directory of hashed
// names offers them: when it looks for a certificate by subject name (the issuer of one
// in the chain, or the peer's own where a partial chain is trusted), the roots of that
// name are parsed and put into the connection's store, and only then. A handshake so
// parses the one or two roots it uses, not the hundreds of the system's store.
//
// OpenSSL is not linked: its functions are found in the TLS library that libcurl
// brought in.
#include "util/result.h"

namespace http {

class TrustedRoots;

// Finds the OpenSSL functions this needs through `library` (libcurl's handle from
// dlopen) and makes the lookup method. Called once per process, before any
// InstallRootLookup; the error names what is missing.
util::Error BindRootLookup(void* library);

// Makes the verification of `sslContext` (an OpenSSL SSL_CTX, as libcurl hands it over
// before the handshake) find its trusted roots in `roots`, and nowhere else of ours;
// `roots` must outlive the context. False when OpenSSL could not add the lookup.
bool InstallRootLookup(void* sslContext, const TrustedRoots& roots);

}  // namespace http
