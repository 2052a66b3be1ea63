#include "http/dump.h"

namespace http {
namespace {

void appendHeaders(std::string& out, const Headers& headers) {
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
}

}  // namespace

util::Result<std::string> DumpRequestOut(const Request& request, const Transport& transport) {
  auto url = ParseUrl(request.url);
  if (url.err) return util::Result<std::string>::failure(*url.err);
  // What would never be sent has no wire form; its request target could even be a
  // password typed without a scheme ("alice:pw@host").
  if (util::Error unusable = CheckUsable(url.value)) return util::Result<std::string>::failure(*unusable);
  Request withoutBody = request;
  withoutBody.body.reset();
  std::string out = request.method + " " + url.value.requestTarget() + " HTTP/1.1\r\n";
  appendHeaders(out, transport.wireHeaders(url.value, withoutBody));
  return {out, std::nullopt};
}

std::string DumpResponse(const Response& response) {
  std::string out = response.proto + " " + std::to_string(response.statusCode);
  if (!response.reasonPhrase.empty()) out += " " + response.reasonPhrase;
  out += "\r\n";
  appendHeaders(out, response.headers);
  out += response.body;
  return out;
}

}  // namespace http
