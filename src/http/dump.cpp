#include "http/dump.h"

#include "http/wire_headers.h"

namespace http {

util::Result<std::string> DumpRequestOut(const Request& request) {
  auto url = ParseUrl(request.url);
  if (url.err) return util::Result<std::string>::failure(*url.err);
  // What would never be sent has no wire form; its request target could even be a
  // password typed without a scheme ("alice:pw@host").
  if (util::Error unusable = CheckUsable(url.value)) return util::Result<std::string>::failure(*unusable);
  Request withoutBody = request;
  withoutBody.body.reset();
  return {RequestHead(request.method, url.value, WireHeaderBlock(url.value, withoutBody)), std::nullopt};
}

std::string DumpResponse(const Response& response) {
  std::string out = response.proto + " " + std::to_string(response.statusCode);
  if (!response.reasonPhrase.empty()) out += " " + response.reasonPhrase;
  out += "\r\n";
  AppendHeaderLines(out, response.headers);
  out += response.body;
  return out;
}

}  // namespace http
