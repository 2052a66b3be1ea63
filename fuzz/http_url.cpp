// URLs of the HTTP client: the endpoint as configured and the Location of a redirect,
// resolved against the URL that was asked. Input: the base, NUL, the reference.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "http/url.h"

namespace {

// Whether the client would send to this URL (it refuses any other).
bool usable(const http::Url& url) {
  return (url.scheme == "http" || url.scheme == "https") && url.hasAuthority && !url.host.empty();
}

// The transport is handed a URL's wire form: it must read back as the same URL, or the
// call would go elsewhere than the URL that was checked. A host that keeps a colon
// outside brackets ("h:x:" has an empty port and the host "h:x") is left out: no such
// host can be reached, and the transport refuses its URL whichever way it is written.
void checkWireFormIsStable(const http::Url& url) {
  if (!usable(url)) return;
  if (url.host.find(':') != std::string::npos && url.host.front() != '[') return;
  const std::string wire = url.String();
  util::Result<http::Url> again = http::ParseUrl(wire);
  if (again.err) fuzz_support::Fail("a URL's wire form parses", wire + " -> " + *again.err);
  if (again.value.String() != wire) fuzz_support::Fail("a URL's wire form is stable", wire + " -> " + again.value.String());
  if (again.value.host != url.host || again.value.port != url.port) {
    fuzz_support::Fail("a URL's wire form keeps its host and port", wire);
  }
  url.requestTarget();
  url.hostPort();
  url.withoutUserinfo();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz_support::Split(fuzz_support::AsText(data, size), '\0');
  util::Result<http::Url> base = http::ParseUrl(parts[0]);
  if (base.err) return 0;
  checkWireFormIsStable(base.value);
  if (parts.size() < 2) return 0;
  util::Result<http::Url> resolved = http::ResolveReference(base.value, parts[1]);
  if (!resolved.err) checkWireFormIsStable(resolved.value);
  return 0;
}
